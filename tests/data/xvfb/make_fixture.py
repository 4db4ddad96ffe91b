#!/usr/bin/env python3
"""Writes three_verbs.dat, the data file the real-window test starts on, with
Python's own codecs rather than our writer:

    cd tests/data/xvfb && python3 make_fixture.py

The .dat file is committed; the test never runs this script.
"""

FIELDS = 53
WIDTH = 20


def encode_char(ch):
    # Letters CP932 lacks (the accented ones) take their Shift_JIS-2004 form.
    try:
        return ch.encode("cp932")
    except UnicodeEncodeError:
        b = ch.encode("shift_jis_2004")
        assert len(b) == 2 and b[0] in (0x85, 0x86), (ch, b.hex())
        return b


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
