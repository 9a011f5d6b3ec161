"""Croatian letters between old PC and mail character standards.

The conversions of the kodaris program over bytes in memory, through
libkodaris (the library the program is built on):

    >>> import kodaris
    >>> kodaris.convert(b"Pi{i", "cu").decode("utf-8")
    'Piši'
    >>> kodaris.detect(b"\\x9fa")
    'l'

Importing the module registers the text codecs "croscii" and "dstandard":
decoding applies the CROSCII context rules, so b"Pi{i".decode("croscii") is
"Piši" while b"a@b.hr" stays "a@b.hr"; "$off$" and "$on$" are ordinary text
to them.

The library is the one named by the environment variable KODARIS_LIBRARY,
else the installed libkodaris.so.1.
"""

import codecs
import ctypes
import os
import threading

__all__ = ["Error", "convert", "detect", "version"]

NO_CONTEXT = 0x01
WAIT_FOR_ON = 0x02
KEEP_MARKERS = 0x04
BLANK_MARKERS = 0x08
NO_MARKERS = 0x10
BBS = 0x20
ALL_CHARACTERS = 0x40

_OK = 0
_NOT_DETECTED = 6
_REPLACED = 17


class Error(Exception):
    """A status of the library other than success; .status holds it."""

    def __init__(self, status):
        self.status = status
        super().__init__("%s (status %d)" % (_text(status), status))


class _Result(ctypes.Structure):
    _fields_ = [
        ("source", ctypes.c_char),
        ("destination", ctypes.c_char),
        ("changes", ctypes.c_uint64),
        ("replacements", ctypes.c_uint64),
    ]


_SINK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
_lock = threading.Lock()
_library = None


def _lib():
    global _library
    with _lock:
        if _library is None:
            lib = ctypes.CDLL(os.environ.get("KODARIS_LIBRARY") or "libkodaris.so.1")
            p = ctypes.c_void_p
            size = ctypes.c_size_t
            lib.kodaris_convert.argtypes = [ctypes.c_char_p, ctypes.c_uint, p, size, ctypes.POINTER(p),
                                            ctypes.POINTER(size), ctypes.POINTER(_Result)]
            lib.kodaris_free.argtypes = [p]
            lib.kodaris_free.restype = None
            lib.kodaris_open.argtypes = [ctypes.POINTER(p), ctypes.c_char_p, ctypes.c_uint]
            lib.kodaris_write.argtypes = [p, p, size, _SINK, p]
            lib.kodaris_finish.argtypes = [p, _SINK, p, ctypes.POINTER(_Result)]
            lib.kodaris_close.argtypes = [p]
            lib.kodaris_close.restype = None
            lib.kodaris_detect.argtypes = [p, size, ctypes.c_char_p]
            lib.kodaris_status_text.argtypes = [ctypes.c_int]
            lib.kodaris_status_text.restype = ctypes.c_char_p
            lib.kodaris_version.argtypes = []
            lib.kodaris_version.restype = ctypes.c_char_p
            _library = lib
        return _library


def _text(status):
    return _lib().kodaris_status_text(status).decode("ascii")


def _flags(no_context=False, wait_for_on=False, keep_markers=False, blank_markers=False, no_markers=False,
           bbs=False, all_characters=False):
    return ((NO_CONTEXT if no_context else 0) | (WAIT_FOR_ON if wait_for_on else 0)
            | (KEEP_MARKERS if keep_markers else 0) | (BLANK_MARKERS if blank_markers else 0)
            | (NO_MARKERS if no_markers else 0) | (BBS if bbs else 0)
            | (ALL_CHARACTERS if all_characters else 0))


def _convert(data, matrix, flags):
    """The output and the replacements counted."""
    data = bytes(data)
    lib = _lib()
    out = ctypes.c_void_p()
    length = ctypes.c_size_t()
    result = _Result()
    status = lib.kodaris_convert(matrix.encode("latin-1"), flags, data, len(data), ctypes.byref(out),
                                 ctypes.byref(length), ctypes.byref(result))
    if status not in (_OK, _REPLACED):
        raise Error(status)
    try:
        return ctypes.string_at(out, length.value), result.replacements
    finally:
        lib.kodaris_free(out)


def convert(data, matrix, *, no_context=False, wait_for_on=False, keep_markers=False, blank_markers=False,
            no_markers=False, bbs=False, all_characters=False):
    """The bytes of `data` converted as the matrix says ("cl", "lu", or one
    letter, the destination, with the source detected). Raises Error."""
    flags = _flags(no_context, wait_for_on, keep_markers, blank_markers, no_markers, bbs, all_characters)
    return _convert(data, matrix, flags)[0]


def detect(data):
    """The letter of the standard `data` is written in ("a" for plain ASCII),
    or None when nothing in it decides."""
    data = bytes(data)
    letter = ctypes.create_string_buffer(1)
    status = _lib().kodaris_detect(data, len(data), letter)
    if status == _NOT_DETECTED:
        return None
    if status != _OK:
        raise Error(status)
    return letter.raw.decode("latin-1")


def version():
    return _lib().kodaris_version().decode("ascii")


class _Stream:
    """A streaming converter: the same output as one call, whatever the
    pieces the input comes in."""

    def __init__(self, matrix, flags):
        self._lib = _lib()
        self._handle = ctypes.c_void_p()
        status = self._lib.kodaris_open(ctypes.byref(self._handle), matrix.encode("latin-1"), flags)
        if status != _OK:
            raise Error(status)
        self._pieces = []
        self._sink = _SINK(self._take)

    def _take(self, context, bytes_, length):
        self._pieces.append(ctypes.string_at(bytes_, length))
        return 0

    def _emitted(self):
        out = b"".join(self._pieces)
        self._pieces = []
        return out

    def write(self, data):
        data = bytes(data)
        status = self._lib.kodaris_write(self._handle, data, len(data), self._sink, None)
        if status != _OK:
            raise Error(status)
        return self._emitted()

    def finish(self):
        status = self._lib.kodaris_finish(self._handle, self._sink, None, None)
        if status not in (_OK, _REPLACED):
            raise Error(status)
        return self._emitted()

    def close(self):
        if self._handle:
            self._lib.kodaris_close(self._handle)
            self._handle = ctypes.c_void_p()

    def __del__(self):
        self.close()


# The codecs: text is ordinary text, so markers are never taken.
_CODEC_FLAGS = NO_MARKERS
_BLOCK = 16384


def _unencodable(text, letter):
    """Whether each character on its own needs a replacement."""
    found = {}
    for ch in set(text):
        found[ch] = _convert(ch.encode("utf-8", "surrogatepass"), "u" + letter, _CODEC_FLAGS)[1] > 0
    return found


def _encode(name, letter, text, errors, at_start=True):
    # Past the start of a text a byte-order mark is a character like any
    # other: a letter in front keeps it from being taken as one.
    lead = b"" if at_start else b"x"
    out, replaced = _convert(lead + text.encode("utf-8", "surrogatepass"), "u" + letter, _CODEC_FLAGS)
    out = out[len(lead):]
    if replaced == 0:
        return out
    bad = _unencodable(text, letter)
    handler = codecs.lookup_error(errors)
    pieces = []
    position = 0
    while position < len(text):
        end = position
        while end < len(text) and not bad[text[end]]:
            end += 1
        if end > position:
            pieces.append(_encode(name, letter, text[position:end], "strict", at_start and position == 0))
        if end == len(text):
            break
        stop = end
        while stop < len(text) and bad[text[stop]]:
            stop += 1
        replacement, position = handler(UnicodeEncodeError(name, text, end, stop,
                                                           "character the standard cannot hold"))
        if isinstance(replacement, str):
            replacement = _encode(name, letter, replacement, "strict", False)
        pieces.append(bytes(replacement))
        if position < 0:
            position += len(text)
    return b"".join(pieces)


def _codec(name, letter):
    matrix = letter + "u"

    def encode(text, errors="strict"):
        return _encode(name, letter, text, errors), len(text)

    def decode(data, errors="strict"):
        data = bytes(data)
        return _convert(data, matrix, _CODEC_FLAGS)[0].decode("utf-8"), len(data)

    class IncrementalEncoder(codecs.IncrementalEncoder):
        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._started = False

        def encode(self, text, final=False):
            out = _encode(name, letter, text, self.errors, not self._started)
            self._started = self._started or bool(text)
            return out

        def reset(self):
            self._started = False

        def getstate(self):
            return int(self._started)

        def setstate(self, state):
            self._started = bool(state)

    class IncrementalDecoder(codecs.IncrementalDecoder):
        """Bytes are held until the block they lie in is complete, as the
        context rules read a text block by block."""

        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._stream = None
            self._held = b""
            self.reset()

        def decode(self, data, final=False):
            data = bytes(data)
            # What is fed since the last whole block: the decoder's state.
            total = self._held + data
            self._held = total[len(total) - len(total) % _BLOCK:]
            out = self._stream.write(data)
            if final:
                out += self._stream.finish()
                self.reset()
            return out.decode("utf-8")

        def reset(self):
            if self._stream is not None:
                self._stream.close()
            self._stream = _Stream(matrix, _CODEC_FLAGS)
            self._held = b""

        def getstate(self):
            return (self._held, 0)

        def setstate(self, state):
            held = state[0]
            self.reset()
            self._stream.write(held)
            self._held = bytes(held)

    return codecs.CodecInfo(name=name, encode=encode, decode=decode, incrementalencoder=IncrementalEncoder,
                            incrementaldecoder=IncrementalDecoder)


_CODECS = {"croscii": ("croscii", "c"), "dstandard": ("dstandard", "d"), "d_standard": ("dstandard", "d")}


def _search(name):
    found = _CODECS.get(name.lower().replace("-", "_").replace(" ", "_"))
    return _codec(*found) if found else None


codecs.register(_search)
