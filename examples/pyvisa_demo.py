#!/usr/bin/env python3
"""Drive a running Varnel window from Python over its SCPI remote control.

Start Varnel with the remote control on (Tools > Remote Control..., or
`varnel --remote`), then:

    python3 pyvisa_demo.py [--resource TCPIP0::127.0.0.1::5025::SOCKET]

Sets generator 1 to a sine at five frequencies and prints, for each, the
peak-to-peak voltage and the frequency both channels measure. Needs PyVISA
with its pure-Python backend (Debian: python3-pyvisa-py).
"""
import argparse
import sys

import pyvisa

RESOURCE = "TCPIP0::127.0.0.1::5025::SOCKET"
FREQUENCIES = [200, 500, 1000, 2000, 5000]
NOT_MEASURED = 9.9e37  # what the scope answers for a figure it cannot take


def open_scope(resource=RESOURCE, timeout_ms=10000):
    """The scope as a PyVISA instrument; answers end in a newline."""
    rm = pyvisa.ResourceManager("@py")
    scope = rm.open_resource(resource, read_termination="\n", write_termination="\n")
    scope.timeout = timeout_ms
    return scope


def figure(text):
    """A measured value, or None where the scope could not measure it."""
    value = float(text)
    return None if value >= NOT_MEASURED else value


def set_generator(scope, generator, function, frequency, volts):
    """Sets a generator's fields, presses its Set and waits for the board to settle."""
    scope.write(f"SOUR{generator}:FUNC {function};FREQ {frequency};VOLT {volts};APPL")
    scope.query("*OPC?")


def measure(scope, channel):
    """Vpp and frequency of one channel, taken from one fresh frame."""
    vpp, freq = scope.query(f"MEAS:VPP? CHAN{channel};FREQ? CHAN{channel}").split(";")
    return figure(vpp), figure(freq)


def sweep(scope, frequencies=FREQUENCIES, volts=1.0):
    """One row per frequency: (set Hz, ch1 Vpp, ch1 Hz, ch2 Vpp, ch2 Hz)."""
    scope.write("*CLS")
    rows = []
    for hz in frequencies:
        set_generator(scope, 1, "SIN", hz, volts)
        ch1 = measure(scope, 1)
        ch2 = measure(scope, 2)
        rows.append((hz, *ch1, *ch2))
    return rows


def errors(scope):
    """Everything in the error queue, oldest first."""
    found = []
    while True:
        entry = scope.query("SYST:ERR?")
        if entry.startswith("0,"):
            return found
        found.append(entry)


def show(value, unit):
    return "—" if value is None else f"{value:10.4g} {unit}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resource", default=RESOURCE, help="VISA resource of the scope")
    args = parser.parse_args()

    scope = open_scope(args.resource)
    print(scope.query("*IDN?"))
    print(f"{'set':>8}  {'CH1 Vpp':>12} {'CH1 freq':>13}  {'CH2 Vpp':>12} {'CH2 freq':>13}")
    for hz, vpp1, f1, vpp2, f2 in sweep(scope):
        print(f"{hz:6d} Hz  {show(vpp1, 'V')} {show(f1, 'Hz')}  {show(vpp2, 'V')} {show(f2, 'Hz')}")
    for entry in errors(scope):
        print("error:", entry, file=sys.stderr)
    scope.close()


if __name__ == "__main__":
    main()
