"""The Python module over the built library: conversions as the program
makes them, detection, errors, and the croscii and dstandard codecs whole and
in pieces, through open() and io.TextIOWrapper."""

import codecs
import csv
import importlib.util
import io
import os
import random
import subprocess
import tempfile
import unittest

import kodaris

# Text the context rules have work in, long enough for several blocks.
WORDS = ["Pi{i", "~a{a", "rije~", "a@b.hr", "C:\\DOS\\", "x^2", "`ena", "|ak", "\\uro", "DJ\\URO", "[ESC]",
         "$off$", "$on$", "~~", "{}", "mo`e", "\x9f", "e-mail", "]", "^"]


def croscii_text(count, seed):
    rng = random.Random(seed)
    return " ".join(rng.choice(WORDS) for _ in range(count)).encode("latin-1")


class ConvertTest(unittest.TestCase):
    def run_program(self, matrix, data, options=()):
        with tempfile.TemporaryDirectory() as directory:
            source = os.path.join(directory, "in.txt")
            target = os.path.join(directory, "out.txt")
            with open(source, "wb") as f:
                f.write(data)
            subprocess.run([os.environ["KODARIS_PROGRAM"], "--batch", matrix, source, target, *options],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(target, "rb") as f:
                return f.read()

    def test_as_the_program(self):
        data = croscii_text(8000, 1)
        cases = [("cu", {}, ()), ("cl", {"no_context": True}, ("/GLUP",)), ("ca", {"keep_markers": True}, ("/OSTAVI",)),
                 ("cl", {"wait_for_on": True, "blank_markers": True}, ("/PRICEK", "/RAZMAK")),
                 ("ca", {"no_markers": True}, ("/NEMOJ",)), ("la", {"bbs": True}, ("/BBS",))]
        for matrix, flags, options in cases:
            with self.subTest(matrix=matrix, flags=flags):
                self.assertEqual(kodaris.convert(data, matrix, **flags), self.run_program(matrix, data, options))

    def test_detect(self):
        self.assertEqual(kodaris.detect(b"Pi{i je"), "c")
        self.assertEqual(kodaris.detect("Piši".encode("utf-8")), "u")
        self.assertEqual(kodaris.detect(b"plain"), "a")
        self.assertIsNone(kodaris.detect(b"a@b"))
        # Plain ASCII is what every standard writes alike: it is copied.
        self.assertEqual(kodaris.convert(b"plain", "l"), b"plain")

    def test_errors_carry_the_status(self):
        for matrix, data, status in [("ac", b"plain", 4), ("", b"plain", 3), ("qc", b"plain", 7), ("a", b"\x86\x86", 6)]:
            with self.subTest(matrix=matrix):
                with self.assertRaises(kodaris.Error) as caught:
                    kodaris.convert(data, matrix)
                self.assertEqual(caught.exception.status, status)
        with self.assertRaises(kodaris.Error) as caught:
            kodaris.convert(b"x", "cl", wait_for_on=True, no_markers=True)
        self.assertEqual(caught.exception.status, 102)

    def test_all_characters_is_taken_or_refused(self):
        try:
            kodaris.convert(b"Pi{i", "cu", all_characters=True)
        except kodaris.Error as e:
            self.assertEqual(e.status, 103)


class CodecTest(unittest.TestCase):
    def test_whole_texts(self):
        self.assertEqual(b"Pi{i".decode("croscii"), "Piši")
        self.assertEqual("Piši".encode("croscii"), b"Pi{i")
        self.assertEqual(b"a@b.hr, C:\\DOS\\".decode("croscii"), "a@b.hr, C:\\DOS\\")
        self.assertEqual(b"$off$ ~".decode("croscii"), "$off$ ~")
        self.assertEqual("čšćžđČŠĆŽĐ".encode("dstandard"), b"\x81\x84\x86\x82\x94\x9a\x8e\x8f\x90\x99")
        self.assertEqual(b"\x81\x84\x86\x82\x94\x9a\x8e\x8f\x90\x99".decode("dstandard"), "čšćžđČŠĆŽĐ")
        self.assertEqual(codecs.lookup("D-Standard").name, "dstandard")

    def test_characters_the_standard_cannot_hold(self):
        with self.assertRaises(UnicodeEncodeError) as caught:
            "Piši €5".encode("croscii")
        self.assertEqual((caught.exception.start, caught.exception.end), (5, 6))
        self.assertEqual("Piši €5".encode("croscii", "replace"), b"Pi{i ?5")
        self.assertEqual("Piši €".encode("croscii", "ignore"), b"Pi{i ")
        self.assertEqual("€š".encode("croscii", "backslashreplace"), b"\\u20ac{")

    def test_incremental_decoding_as_whole(self):
        data = croscii_text(12000, 2)
        whole = data.decode("croscii")
        for size in (1, 7, 8192):
            with self.subTest(size=size):
                decoder = codecs.getincrementaldecoder("croscii")()
                pieces = [decoder.decode(data[i:i + size]) for i in range(0, len(data), size)]
                pieces.append(decoder.decode(b"", final=True))
                self.assertEqual("".join(pieces), whole)

    def test_files(self):
        data = croscii_text(12000, 3)
        with tempfile.TemporaryDirectory() as directory:
            name = os.path.join(directory, "text.txt")
            with open(name, "wb") as f:
                f.write(data)
            with open(name, encoding="croscii", newline="") as f:
                self.assertEqual(f.read(), data.decode("croscii"))
            with open(name, encoding="croscii", newline="") as f:
                lines = []
                while chunk := f.read(100):
                    lines.append(chunk)
                self.assertEqual("".join(lines), data.decode("croscii"))
            text = data.decode("croscii")
            with open(name, "w", encoding="croscii", newline="") as f:
                for i in range(0, len(text), 333):
                    f.write(text[i:i + 333])
            with open(name, "rb") as f:
                self.assertEqual(f.read(), text.encode("croscii"))

    def test_tables(self):
        data = b"ime;grad\r\n\\uro;Vara`din\r\nMi{o;Sisak\r\n"
        with tempfile.TemporaryDirectory() as directory:
            name = os.path.join(directory, "table.csv")
            with open(name, "wb") as f:
                f.write(data)
            with open(name, encoding="croscii", newline="") as f:
                self.assertEqual(list(csv.reader(f, delimiter=";")),
                                 [["ime", "grad"], ["Đuro", "Varaždin"], ["Mišo", "Sisak"]])
            if importlib.util.find_spec("pandas"):
                import pandas
                frame = pandas.read_csv(name, encoding="croscii", sep=";")
                self.assertEqual(list(frame["grad"]), ["Varaždin", "Sisak"])

    def test_text_wrapper(self):
        data = croscii_text(12000, 4)
        wrapper = io.TextIOWrapper(io.BytesIO(data), encoding="croscii", newline="")
        self.assertEqual(wrapper.read(), data.decode("croscii"))
        wrapper = io.TextIOWrapper(io.BytesIO(b"Pi{i\nmo`e\n"), encoding="croscii")
        self.assertEqual(wrapper.readlines(), ["Piši\n", "može\n"])


if __name__ == "__main__":
    unittest.main()
