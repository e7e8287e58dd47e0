# %% [markdown]
# # A waveform from Varnel in a notebook
#
# Paste the cells into Jupyter (or run the file as it is: `python3
# pyvisa_notebook.py` saves the plot as `waveform.png`). Varnel must be running
# with its remote control on (Tools > Remote Control..., or `varnel --remote`).
# Needs PyVISA with pyvisa-py, numpy and matplotlib (Debian: python3-pyvisa-py,
# python3-numpy, python3-matplotlib).

# %%
import matplotlib
import numpy as np
import pyvisa

try:
    get_ipython  # noqa: F821, defined in a notebook
    IN_NOTEBOOK = True
except NameError:
    IN_NOTEBOOK = False
    matplotlib.use("Agg")  # run as a script: write a file instead of a window
import matplotlib.pyplot as plt  # noqa: E402

rm = pyvisa.ResourceManager("@py")
scope = rm.open_resource("TCPIP0::127.0.0.1::5025::SOCKET",
                         read_termination="\n", write_termination="\n")
scope.timeout = 10000
print(scope.query("*IDN?"))

# %% Generator 1 makes a 1 kHz sine that channel 1 sees.
scope.write("SOUR1:FUNC SIN;FREQ 1000;VOLT 1.0;APPL")
scope.query("*OPC?")

# %% One frame of channel 1 as float32 volts (IEEE 754, little-endian).
scope.write("WAV:SOUR CHAN1;FORM REAL")
volts = np.array(scope.query_binary_values("WAV:DATA?", datatype="f", is_big_endian=False,
                                           container=np.array))
dt = float(scope.query("WAV:XINC?"))
t = np.arange(len(volts)) * dt

# %% The frame, and what the scope measured on it.
vpp, freq = (float(v) for v in scope.query("MEAS:VPP? CHAN1;FREQ? CHAN1").split(";"))
fig, ax = plt.subplots(figsize=(9, 4))
ax.plot(t * 1e3, volts, lw=0.8)
ax.set_xlabel("time (ms)")
ax.set_ylabel("CH1 (V)")
ax.set_title(f"{len(volts)} points, Vpp {vpp:.3f} V, {freq:.1f} Hz")
ax.grid(True, alpha=0.3)
if not IN_NOTEBOOK:
    fig.savefig("waveform.png", dpi=100)
    print("saved waveform.png")
