#!/usr/bin/env python3
"""Decodes the uninstall report that Uninstaller.exe hands to the reader (Lumora.exe).

Usage: decode_report.py [--address] [--fields] [--base-url URL] ARGUMENT...

ARGUMENT is the text the reader receives after "-request-url"; the option itself, or the whole
command line ("C:\\...\\Lumora.exe" -request-url TEXT, in one or more arguments), is accepted too.
Prints the request text (act=remove&token=...&reason=...&version=...) as its bytes, in the code
page the uninstaller wrote it in. --address prints the report address first; --fields prints the
four fields one a line instead of the request; --base-url also checks the server the address
names. Exit code 0; 1 with the reason on stderr when the text is not a report; 2 for a usage
error.

The format is described in docs/uninstall-report.md.
"""
import sys

# The 64 symbols of the report encoding, index for index (base/text/encode64.cpp derives the same).
SYMBOLS = "HeJd9acrFLORlU-5ykCPtZbszApuV3_w8n10vmW4QS6IfKjMgoTED7X2qNYiGxhB"
OPTION = "-request-url"
ADDRESS_PATH = "/api/client_api2.php?lumora="
FIELDS = ("act", "token", "reason", "version")


class ReportError(Exception):
    """The text is not a report; the message says why."""


def decode64(text):
    """Bytes of text in the report encoding: Base64's layout with SYMBOLS, '=' padding."""
    if len(text) % 4:
        raise ReportError(f"{len(text)} symbols are not a whole number of groups of four")
    out = bytearray()
    for start in range(0, len(text), 4):
        group = text[start:start + 4]
        padding = len(group) - len(group.rstrip("="))
        if padding > 2 or "=" in group.rstrip("=") or (padding and start + 4 != len(text)):
            raise ReportError(f"misplaced padding in the group {group!r} at {start}")
        value = 0
        for position, symbol in enumerate(group[:4 - padding]):
            index = SYMBOLS.find(symbol)
            if index < 0:
                raise ReportError(f"{symbol!r} at {start + position} is not a symbol of the report encoding")
            value |= index << (18 - 6 * position)
        out += value.to_bytes(3, "big")[:3 - padding]
    return bytes(out)


def argument_of(words):
    """The encoded text out of what was given: the text alone, or a command line holding it."""
    line = " ".join(words).split()
    if OPTION in line:
        at = line.index(OPTION)
        if at + 1 >= len(line):
            raise ReportError(f"nothing follows {OPTION}")
        return line[at + 1]
    if len(line) != 1:
        raise ReportError(f"expected the encoded text, or a command line with {OPTION}")
    return line[0]


def decode_argument(argument, base_url=None):
    """(address, request) of the reader's argument: the address as text, the request as bytes."""
    try:
        address = decode64(argument).decode("utf-8")
    except ReportError as error:
        raise ReportError(f"the argument does not decode: {error}") from None
    except UnicodeDecodeError:
        raise ReportError("the argument decodes to bytes that are not UTF-8 text") from None
    base, found, inner = address.partition(ADDRESS_PATH)
    if not found:
        raise ReportError(f"the address {address!r} has no {ADDRESS_PATH!r}")
    if base_url is not None and base != base_url:
        raise ReportError(f"the address names the server {base!r}, not {base_url!r}")
    try:
        request = decode64(inner)
    except ReportError as error:
        raise ReportError(f"the address's report text does not decode: {error}") from None
    return address, request


def fields_of(request):
    """The four fields of a request, read from the right: reason and version never hold '&',
    while the token is not escaped and may."""
    head = b"act=remove&token="
    rest, found, version = request.rpartition(b"&version=")
    token_part, found_reason, reason = rest.rpartition(b"&reason=")
    if not request.startswith(head) or not found or not found_reason or len(token_part) < len(head):
        raise ReportError(f"the request {request!r} is not act=remove&token=...&reason=...&version=...")
    return {"act": b"remove", "token": token_part[len(head):], "reason": reason, "version": version}


def parse(argv):
    """(options, words): the tool's own options, and the rest as given (the reader's option
    "-request-url" among them, which a general option parser would take for an unknown one)."""
    options = {"address": False, "fields": False, "base_url": None}
    words = []
    at = 0
    while at < len(argv):
        word = argv[at]
        if word in ("--address", "--fields"):
            options[word[2:]] = True
        elif word == "--base-url" and at + 1 < len(argv):
            at += 1
            options["base_url"] = argv[at]
        elif word in ("-h", "--help") or word.startswith("--"):
            return None, None
        else:
            words.append(word)
        at += 1
    return (options, words) if words else (None, None)


def main(argv):
    options, words = parse(argv)
    if options is None:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        address, request = decode_argument(argument_of(words), options["base_url"])
        lines = [address.encode("utf-8")] if options["address"] else []
        if options["fields"]:
            lines += [name.encode() + b": " + value for name, value in fields_of(request).items()]
        else:
            lines.append(request)
    except ReportError as error:
        print(f"decode_report: {error}", file=sys.stderr)
        return 1
    sys.stdout.buffer.write(b"".join(line + b"\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
