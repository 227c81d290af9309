#!/usr/bin/env python3
"""The uninstall report's decoder (app/tools/decode_report.py) against the document that
describes the format (its worked examples and symbol table) and, with --program, against the
arguments the uninstaller's own code builds (ReportArguments.exe, run in the private prefix).

Usage: report_decoder_test.py --tool DECODER --doc DOCUMENT --base-url URL
                              [--program EMULATOR... REPORT_ARGUMENTS_EXE]
"""
import argparse
import importlib
import os
import re
import subprocess
import sys
import unittest

OPTIONS = None
TOOL = None  # the decoder, loaded as a module


def load_tool(path):
    """The decoder imported from its own folder."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    return importlib.import_module(os.path.splitext(os.path.basename(path))[0])


def run_tool(*words):
    """(exit code, stdout bytes, stderr text) of the decoder run as a user runs it."""
    done = subprocess.run([sys.executable, OPTIONS.tool, *words], capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def document_examples():
    """The worked examples: each ```text block of the document that starts with "road:", as a
    dict of its "name: value" lines (values taken to the end of the line)."""
    with open(OPTIONS.doc, encoding="utf-8") as document:
        text = document.read()
    examples = []
    for block in re.findall(r"```text\n(.*?)```", text, re.S):
        if not block.startswith("road:"):
            continue
        example = {}
        for line in block.splitlines():
            name, _, value = line.partition(":")
            example[name.strip()] = value.strip()
        example["silent"] = example["road"].startswith("silent")
        examples.append(example)
    return text, examples


class DocumentedExamples(unittest.TestCase):
    def setUp(self):
        self.text, self.examples = document_examples()

    def test_the_document_has_a_silent_and_a_windowed_example_with_reasons(self):
        roads = [(e["silent"], e.get("reasons", "")) for e in self.examples]
        self.assertIn(True, [silent for silent, _ in roads])
        self.assertTrue(any(not silent and reasons for silent, reasons in roads), roads)

    def test_the_documented_symbol_table_is_the_decoders(self):
        self.assertEqual(len(set(TOOL.SYMBOLS)), 64)
        self.assertIn("`" + TOOL.SYMBOLS + "`", self.text)
        # The table of indices beside it: "| index | symbols |" rows of sixteen.
        rows = re.findall(r"^\| (\d+)[–-](\d+) \| `([^`]{16})` \|$", self.text, re.M)
        self.assertEqual("".join(symbols for _, _, symbols in rows), TOOL.SYMBOLS)
        self.assertEqual([(int(a), int(b)) for a, b, _ in rows], [(i, i + 15) for i in range(0, 64, 16)])

    def test_every_step_of_each_example_follows_from_the_one_before(self):
        for e in self.examples:
            with self.subTest(e["road"]):
                # A silent run has no reasons at all, and the formatter writes "(null)" for them.
                self.assertEqual("reasons" in e, not e["silent"])
                reasons = "(null)" if e["silent"] else e["reasons"]
                version = TOOL.fields_of(e["request"].encode())["version"].decode()
                self.assertEqual(e["request"], f"act=remove&token={e['token']}&reason={reasons}&version={version}")
                self.assertEqual(e["address"], OPTIONS.doc_base_url + TOOL.ADDRESS_PATH + e["inner"])
                self.assertRegex(e["command"], r'^"[A-Z]:\\[^"]*\\Lumora\.exe" -request-url ')
                self.assertTrue(e["command"].endswith(" -request-url " + e["argument"]))
                address, request = TOOL.decode_argument(e["argument"])
                self.assertEqual(address, e["address"])
                self.assertEqual(TOOL.decode64(e["inner"]).decode(), e["request"])
                self.assertEqual(request.decode(), e["request"])

    def test_the_tool_prints_the_request_from_the_argument_or_the_command_line(self):
        for e in self.examples:
            with self.subTest(e["road"]):
                request = e["request"].encode() + b"\n"
                self.assertEqual(run_tool(e["argument"]), (0, request, ""))
                self.assertEqual(run_tool("-request-url", e["argument"]), (0, request, ""))
                self.assertEqual(run_tool(e["command"]), (0, request, ""))
                self.assertEqual(run_tool("--address", e["argument"]),
                                 (0, e["address"].encode() + b"\n" + request, ""))
                fields = TOOL.fields_of(e["request"].encode())
                printed = b"".join(name.encode() + b": " + fields[name] + b"\n" for name in TOOL.FIELDS)
                self.assertEqual(run_tool("--fields", e["argument"]), (0, printed, ""))
                self.assertEqual(run_tool("--base-url", OPTIONS.doc_base_url, e["argument"]), (0, request, ""))


def encode64(data):
    """The encoder as the document describes it, to make malformed cases from good ones."""
    out = []
    for start in range(0, len(data), 3):
        group = data[start:start + 3]
        value = int.from_bytes(group + bytes(3 - len(group)), "big")
        symbols = [TOOL.SYMBOLS[value >> shift & 63] for shift in (18, 12, 6, 0)]
        out += symbols[:len(group) + 1] + ["="] * (3 - len(group))
    return "".join(out)


class MalformedInput(unittest.TestCase):
    def test_padding_follows_the_length(self):
        # One, two and three bytes in the last group: two '=', one '=', none.
        for data in (b"r", b"re", b"rem", b"remove&"):
            with self.subTest(data):
                encoded = encode64(data)
                self.assertEqual(encoded.count("="), (3 - len(data) % 3) % 3)
                self.assertEqual(TOOL.decode64(encoded), data)

    def test_text_that_is_not_a_report_is_refused_with_the_reason(self):
        good_inner = encode64(b"act=remove&token=t&reason=(null)&version=2.12.71")
        good = encode64((OPTIONS.doc_base_url + TOOL.ADDRESS_PATH + good_inner).encode())
        cases = [
            (good[:-1], "not a whole number of groups of four"),
            (good[:-4] + "+" + good[-3:], "'+' at"),  # standard Base64's symbol, not ours
            ("HH==" + good, "misplaced padding"),
            (good[:4] + "=" + good[5:], "misplaced padding"),
            (encode64(b"https://report.example/other?lumora=" + good_inner.encode()), "has no"),
            (encode64((OPTIONS.doc_base_url + TOOL.ADDRESS_PATH + good_inner[:-1]).encode()),
             "report text does not decode"),
            (encode64(b"\xff\xfe"), "not UTF-8"),
        ]
        for text, reason in cases:
            with self.subTest(reason):
                code, out, err = run_tool(text)
                self.assertEqual((code, out), (1, b""))
                self.assertIn(reason, err)
                self.assertTrue(err.startswith("decode_report: "), err)
        self.assertEqual(run_tool(good)[0], 0)
        code, out, err = run_tool("--base-url", "https://elsewhere.example", good)
        self.assertEqual((code, out), (1, b""))
        self.assertIn("not 'https://elsewhere.example'", err)
        for usage in ([], ["--address"], ["--bogus", good], [good, "--base-url"]):
            with self.subTest(usage=usage):
                code, out, err = run_tool(*usage)
                self.assertEqual((code, out), (2, b""))
                self.assertIn("Usage: decode_report.py", err)
        code, out, err = run_tool("Lumora.exe", "-request-url")
        self.assertEqual((code, out), (1, b""))
        self.assertIn("nothing follows -request-url", err)

    def test_fields_are_read_from_the_right_because_the_token_is_not_escaped(self):
        request = b"act=remove&token=a&reason=1,&version=9&b&reason=2,4,&version=2.12.71"
        self.assertEqual(TOOL.fields_of(request), {"act": b"remove", "token": b"a&reason=1,&version=9&b",
                                                   "reason": b"2,4,", "version": b"2.12.71"})
        for broken in (b"act=remove&token=t&version=2.12.71", b"act=add&token=t&reason=&version=1", b""):
            with self.subTest(broken), self.assertRaises(TOOL.ReportError):
                TOOL.fields_of(broken)


class ProgramOutput(unittest.TestCase):
    """What the uninstaller's own BuildReportArguments hands the reader."""

    # Windowed runs (reasons given) and a long token, then tokens whose requests end in each padding.
    REASON_CASES = [
        ("tok-5f3a9c", "", ""),  # windowed, nothing ticked
        ("tok-5f3a9c", "1,2,3,4,5,", "1,2,3,4,5,"),
        ("x" * 600, "1,", "1,"),  # past the formatter's first buffer
    ]
    PADDING_TOKENS = ("ab", "abcdef", "abcdefghij")

    @classmethod
    def setUpClass(cls):
        """Every request of these tests, answered by one run of the program (--each): each run is
        a Windows program started through the emulator, what these tests spend their time on."""
        requests = [(e["token"], None if e["silent"] else e["reasons"]) for e in document_examples()[1]]
        requests += [(token, reasons) for token, reasons, _ in cls.REASON_CASES]
        requests += [(token, None) for token in cls.PADDING_TOKENS]
        lines = "".join(token + ("" if reasons is None else "\t" + reasons) + "\n" for token, reasons in requests)
        done = subprocess.run(OPTIONS.program + ["--each"], input=lines.encode("utf-8"), capture_output=True,
                              timeout=120)
        cls.failure = None
        cls.answers = {}
        if done.returncode != 0:
            cls.failure = f"exit code {done.returncode}: " + done.stderr.decode("utf-8", "replace")
            return
        answers = done.stdout.decode("utf-8").split("\n")
        if answers[-1] != "" or len(answers) - 1 != len(requests):
            cls.failure = f"{len(requests)} requests, output: {done.stdout!r}"
            return
        cls.answers = dict(zip(requests, answers))

    def arguments(self, token, reasons=None):
        self.assertIsNone(self.failure)
        line = self.answers[(token, reasons)]
        words = line.rstrip("\r").split(" ")
        self.assertEqual(len(words), 2, line)
        self.assertEqual(words[0], "-request-url")
        return words[1]

    def test_a_single_request_on_the_command_line(self):
        # The same answer as through --each, silent and windowed.
        for token, reasons in ((self.PADDING_TOKENS[0], None), self.REASON_CASES[1][:2]):
            with self.subTest(reasons=reasons):
                command = OPTIONS.program + [token] + ([] if reasons is None else [reasons])
                done = subprocess.run(command, capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
                self.assertEqual(done.stdout.decode("utf-8").rstrip("\r\n"),
                                 "-request-url " + self.arguments(token, reasons))

    def test_the_program_builds_the_documented_examples(self):
        for e in document_examples()[1]:
            with self.subTest(e["road"]):
                argument = self.arguments(e["token"], None if e["silent"] else e["reasons"])
                address, request = TOOL.decode_argument(argument, OPTIONS.base_url)
                self.assertEqual(request.decode(), e["request"])
                if OPTIONS.base_url == OPTIONS.doc_base_url:  # the documented default server
                    self.assertEqual(argument, e["argument"])
                    self.assertEqual(address, e["address"])
                code, out, _ = run_tool("--base-url", OPTIONS.base_url, "-request-url", argument)
                self.assertEqual((code, out), (0, e["request"].encode() + b"\n"))

    def test_the_tool_decodes_every_reasons_case_and_a_long_token(self):
        version = "2.12.71"
        for token, reasons, want_reason in self.REASON_CASES:
            with self.subTest(token=token[:12], reasons=reasons):
                _, request = TOOL.decode_argument(self.arguments(token, reasons), OPTIONS.base_url)
                self.assertEqual(request.decode(), f"act=remove&token={token}&reason={want_reason}&version={version}")

    def test_every_padding_in_both_layers_decodes(self):
        # Requests of 49, 53 and 57 bytes end in groups of one, two and three bytes; their inner
        # texts of 17, 18 and 19 groups make addresses of each remainder too, whatever the base URL.
        paddings = set()
        for token in self.PADDING_TOKENS:
            with self.subTest(token=token):
                argument = self.arguments(token)
                address, request = TOOL.decode_argument(argument, OPTIONS.base_url)
                self.assertEqual(request.decode(), f"act=remove&token={token}&reason=(null)&version=2.12.71")
                inner = address.partition(TOOL.ADDRESS_PATH)[2]
                paddings.add((argument.count("="), inner.count("=")))
        self.assertEqual(sorted(outer for outer, _ in paddings), [0, 1, 2])
        self.assertEqual(sorted(inner for _, inner in paddings), [0, 1, 2])


def main():
    global OPTIONS, TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--doc", required=True)
    parser.add_argument("--base-url", required=True, help="the build's LUMORA_REPORT_BASE_URL")
    parser.add_argument("--program", nargs=argparse.REMAINDER, default=[])
    OPTIONS = parser.parse_args()
    OPTIONS.doc_base_url = "https://report.lumorareader.com"  # the default the examples were made with
    TOOL = load_tool(OPTIONS.tool)
    if not OPTIONS.program:
        ProgramOutput.__unittest_skip__ = True
        ProgramOutput.__unittest_skip_why__ = "needs --program (ctest's report.decoder_program)"
    else:
        for case in (DocumentedExamples, MalformedInput):
            case.__unittest_skip__ = True
            case.__unittest_skip_why__ = "run without --program (ctest's report.decoder_document)"
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
