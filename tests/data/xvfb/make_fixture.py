#!/usr/bin/env python3
"""Writes three_verbs.dat, the data file the real-window test starts on, with
Python's own codecs rather than our writer:

    cd tests/data/xvfb && python3 make_fixture.py

The .dat file is committed; the test never runs this script.
"""

import os
import sys

# The encoding of one character is the other fixtures' (tests/data).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from make_fixtures import FIELDS, WIDTH, cp932_or_2004 as encode_char  # noqa: E402


def slot(text):
    out = b"".join(encode_char(ch) for ch in text)
    assert len(out) <= WIDTH, text
    return out.ljust(WIDTH, b" ")


def record(head, blocks):
    texts = list(head) + [form for block in blocks for form in block]
    texts += [""] * (FIELDS - len(texts))
    return b"".join(slot(t) for t in texts)


HABLAR = record(
    ["hablar", "hablado", "hablando", "話す", "¿hablas?"],
    [
        ["hablo", "hablas", "habla", "hablamos", "habláis", "hablan"],
        ["hablaba", "hablabas", "hablaba", "hablábamos", "hablabais", "hablaban"],
        ["hablaré", "hablarás", "hablará", "hablaremos", "hablaréis", "hablarán"],
        ["hable", "hables", "hable", "hablemos", "habléis", "hablen"],
        ["hablara", "hablaras", "hablara", "habláramos", "hablarais", "hablaran"],
        ["hablaría", "hablarías", "hablaría", "hablaríamos", "hablaríais", "hablarían"],
        ["hablé", "hablaste", "habló", "hablamos", "hablasteis", "hablaron"],
        ["", "habla", "hable", "hablemos", "hablad", "hablen"],
    ],
)

ENSENAR = record(
    ["enseñar", "enseñado", "enseñando", "教える", "¿enseñas?"],
    [["enseño", "enseñas", "enseña", "enseñamos", "enseñáis", "enseñan"]],
)

COMER = record(
    ["comer", "comido", "comiendo", "食べる", ""],
    [["como", "comes", "come", "comemos", "coméis", "comen"]],
)


def main():
    with open("three_verbs.dat", "wb") as f:
        f.write(HABLAR + ENSENAR + COMER)


if __name__ == "__main__":
    main()
