"""Reading PO files, shared by scripts/check-catalogs and scripts/make-pseudo-po.

Only what our catalogs use: one header entry, plain and plural entries, the
"#," flag line, and strings continued over several lines.
"""
import ast
import re

# printf conversions as xgettext marks them: %s, %d, %llu, %.3f; %% is a percent sign.
CONVERSION = re.compile(r"%(?:%|[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfgGcsp])")


def placeholders(text):
    return [c for c in CONVERSION.findall(text) if c != "%%"]


class Entry:
    def __init__(self):
        self.flags = []
        self.msgid = None
        self.plural = None
        self.msgstr = {}  # form index -> text (0 for a plain entry)
        self.line = 0

    @property
    def fuzzy(self):
        return "fuzzy" in self.flags


def _unquote(text, where):
    try:
        value = ast.literal_eval(text)
    except (ValueError, SyntaxError) as e:
        raise ValueError(f"{where}: not a quoted string: {text}") from e
    if not isinstance(value, str):
        raise ValueError(f"{where}: not a quoted string: {text}")
    return value


def read_po(path):
    """The entries of a PO file, the header (msgid "") first when there is one."""
    entries = []
    current = Entry()
    target = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")

    def finish():
        nonlocal current
        if current.msgid is not None:
            entries.append(current)
        current = Entry()

    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        where = f"{path}:{number}"
        if not line:
            finish()
            target = None
            continue
        if line.startswith("#,"):
            if current.msgid is not None:
                finish()
            current.flags += [f.strip() for f in line[2:].split(",")]
            continue
        if line.startswith("#"):
            continue
        keyword, _, rest = line.partition(" ")
        if line.startswith('"'):
            if target is None:
                raise ValueError(f"{where}: a string continues nothing")
            kind, index = target
            piece = _unquote(line, where)
            if kind == "msgid":
                current.msgid += piece
            elif kind == "plural":
                current.plural += piece
            else:
                current.msgstr[index] += piece
            continue
        if keyword == "msgid":
            if current.msgid is not None:
                finish()
            current.msgid = _unquote(rest, where)
            current.line = number
            target = ("msgid", 0)
        elif keyword == "msgid_plural":
            current.plural = _unquote(rest, where)
            target = ("plural", 0)
        elif keyword == "msgstr":
            current.msgstr[0] = _unquote(rest, where)
            target = ("msgstr", 0)
        elif re.fullmatch(r"msgstr\[\d+\]", keyword):
            index = int(keyword[7:-1])
            current.msgstr[index] = _unquote(rest, where)
            target = ("msgstr", index)
        else:
            raise ValueError(f"{where}: unknown line: {line}")
    finish()
    return entries


def quote(text):
    """A PO string, split after each line end as xgettext writes it."""
    def one(s):
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'
    pieces = text.split("\n")
    if len(pieces) == 1:
        return one(text)
    parts = [p + "\n" for p in pieces[:-1]] + ([pieces[-1]] if pieces[-1] else [])
    return '""\n' + "\n".join(one(p) for p in parts)
