#!/usr/bin/env python3
"""Fails when a two-digit code literal ("00", "97"...) is written in the till's folders
outside the tables that name the codes.

Payment forms, till operations, TEF transaction types and the like are named once, in their
table; the code elsewhere uses the names. Comments count too: they name the codes the same
way.

  scripts/check-codes.py [source folder]
"""
import os
import re
import sys

FOLDERS = ["sale", "salecore", "payments", "tef", "shell"]

# The tables: the only files of those folders that spell the codes.
TABLES = {
    "salecore/OperacaoCaixa.h",
    "tef/TiposTransacaoTef.h",
    "payments/CodigosBandeira.h",
}


LITERAL = re.compile(r'"[0-9]{2}"')


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = []
    for folder in FOLDERS:
        for path, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(path, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                if rel in TABLES:
                    continue
                with open(full, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        if LITERAL.search(line):
                            found.append(f"{rel}:{number}: {line.strip()}")
    if found:
        print("Two-digit code literals outside their tables (name them in the table of their family):")
        print("\n".join(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
