#!/usr/bin/env python3
"""Reads velmora-extract's JSON Lines report with Python's json module and writes the text report of
the same rows to standard output, byte for byte: a test compares it with the text report itself."""
import base64
import json
import sys


def text_bytes(value):
    """A JSON text of the report as bytes: a string is UTF-8, {"bytes": ...} is base64."""
    if isinstance(value, str):
        return value.encode("utf-8")
    if isinstance(value, dict) and list(value) == ["bytes"]:
        return base64.b64decode(value["bytes"], validate=True)
    raise ValueError("neither a string nor {\"bytes\": ...}: %r" % (value,))


def elapsed_ms(elapsed):
    fields = [int(field) for field in elapsed.split(":")]
    fields += [0] * (4 - len(fields))
    return ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * 1000 + fields[3]


def main():
    out = sys.stdout.buffer
    with open(sys.argv[1], "rb") as report:
        data = report.read()
    if data and not data.endswith(b"\n"):
        raise ValueError("the last line has no line end")
    for line in data.split(b"\n")[:-1]:
        row = json.loads(line)
        keys = [key for key in row if key != "error"]
        if keys != ["path", "count", "elapsed", "elapsed_ms", "status", "matches"]:
            raise ValueError("keys %r" % (list(row),))
        if elapsed_ms(row["elapsed"]) != row["elapsed_ms"]:
            raise ValueError("elapsed %r is not %r ms" % (row["elapsed"], row["elapsed_ms"]))
        out.write(b"File name: " + text_bytes(row["path"]) + b"\r\n")
        out.write(b"Matches found: %d\r\n" % row["count"])
        out.write(b"Time elapsed: " + text_bytes(row["elapsed"]) + b"\r\n")
        out.write(b"Status: " + text_bytes(row["status"]) + b"\r\n")
        out.write(b"Matches:\r\n\r\n")
        for match in row["matches"]:
            out.write(text_bytes(match) + b"\r\n")
        out.write(b"-\r\n")
        if "error" in row:
            sys.stderr.buffer.write(text_bytes(row["error"]) + b"\n")


if __name__ == "__main__":
    main()
