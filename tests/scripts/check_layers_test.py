#!/usr/bin/env python3
"""The layering script on small trees: what it lets through and what it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

LIBRARIES = {
    "core": "pdv_library(pdv_core core)",
    "nfe": "pdv_library(pdv_nfe nfe DEPS pdv_core)",
    "salecore": "pdv_library(pdv_salecore salecore DEPS pdv_nfe)",
    "sale": "pdv_library(pdv_sale sale DEPS pdv_salecore)",
    "shell": "pdv_library(pdv_shell shell DEPS pdv_sale)",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for folder, cmake in LIBRARIES.items():
            os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, folder, "CMakeLists.txt"), "w") as f:
                f.write(cmake + "\n")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stderr


class TestsOfTheSaleCore(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (files, refused, what the refusal names)
            ({"tests/salecore/CMakeLists.txt": "pdv_test(t SOURCES a.cpp DEPS pdv_salecore pdv_nfe)\n",
              "tests/salecore/a.cpp": '#include "salecore/Sessao.h"\n#include "nfe/Notas.h"\n'}, False, ""),
            ({"tests/salecore/CMakeLists.txt": "pdv_test(t SOURCES a.cpp DEPS pdv_salecore\n  pdv_sale)\n"},
             True, "tests/salecore/CMakeLists.txt: the tests of salecore link pdv_sale"),
            ({"tests/salecore/CMakeLists.txt": "add_executable(filho f.cpp)\n"
                                               "target_link_libraries(filho PRIVATE pdv_shell)\n"},
             True, "the tests of salecore link pdv_shell"),
            ({"tests/salecore/a.cpp": '#include "sale/FrmVenda.h"\n'},
             True, "tests/salecore/a.cpp:1: the tests of salecore include sale/FrmVenda.h"),
            ({"tests/nfe/a.cpp": '#include "tests/sale/Fixture.h"\n'},
             True, "the tests of nfe include tests/sale/Fixture.h"),
            # a comment naming the screen's library is no link
            ({"tests/salecore/CMakeLists.txt": "pdv_test(t SOURCES a.cpp DEPS pdv_salecore) # not pdv_sale\n"},
             False, ""),
            # the screens' own tests may reach the shell
            ({"tests/sale/CMakeLists.txt": "pdv_test(t SOURCES a.cpp DEPS pdv_sale pdv_shell)\n",
              "tests/sale/a.cpp": '#include "shell/SistemaPDV.h"\n'}, False, ""),
        ]
        for files, refused, names in cases:
            with self.subTest(files=files):
                code, errors = run(files)
                self.assertEqual(code != 0, refused, errors)
                self.assertIn(names, errors)


if __name__ == "__main__":
    unittest.main()
