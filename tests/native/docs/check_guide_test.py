#!/usr/bin/env python3
"""The rules of tools/check_guide.py: which texts it collects from C++ sources, how it reads the
guide's table, and how the table's placeholders match. Run by ctest as native.guide_check_rules."""
import importlib
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent.parent
SCRIPT = ROOT / "tools" / "check_guide.py"
FIXTURE = HERE / "fixture"

sys.dont_write_bytecode = True  # no cache beside the tool in the checkout
sys.path.insert(0, str(SCRIPT.parent))
check_guide = importlib.import_module("check_guide")


def run_check(sources, guide):
    return subprocess.run([sys.executable, str(SCRIPT), "--sources", str(sources), "--guide", str(guide)],
                          capture_output=True, text=True, encoding="utf-8")


def texts_of(source):
    return [text for _, text in check_guide.string_literals(source)]


def collected(source, relative="main/pages/page.cpp"):
    path = check_guide.pathlib.PurePosixPath(relative)
    return [t for t in texts_of(source) if t not in check_guide.NEVER_SHOWN and check_guide.is_operator_text(t, path)]


class FixtureTree(unittest.TestCase):
    def test_a_message_missing_from_the_table_fails_and_is_named_with_its_place(self):
        result = run_check(FIXTURE / "src", FIXTURE / "guide_ru.md")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("«Сообщение, которого нет в руководстве»", result.stdout)
        self.assertIn("page.h:7:", result.stdout)
        # Only that one: the others are in the table, comments and labels are not collected.
        self.assertIn(" 1 text(s)", result.stdout)
        for absent in ("Надпись на странице", "IP proxy", "Комментарий", "И этот тоже", "GET", "text/html"):
            self.assertNotIn(absent, result.stdout)

    def test_the_same_tree_passes_once_the_line_is_added(self):
        with tempfile.TemporaryDirectory() as folder:
            guide = pathlib.Path(folder) / "guide_ru.md"
            shutil.copy(FIXTURE / "guide_ru.md", guide)
            text = guide.read_text(encoding="utf-8")
            row = "| Cannot open file '‹имя›'. | | | |\n"
            guide.write_text(text.replace(row, row + "| Сообщение, которого нет в руководстве | | | |\n"),
                             encoding="utf-8")
            result = run_check(FIXTURE / "src", guide)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("all 4 texts", result.stdout)

    def test_a_guide_without_the_heading_cannot_be_checked(self):
        with tempfile.TemporaryDirectory() as folder:
            guide = pathlib.Path(folder) / "guide_ru.md"
            guide.write_text("# Guide\n\n| Настройки сохранены! |\n|---|\n", encoding="utf-8")
            result = run_check(FIXTURE / "src", guide)
        self.assertEqual(result.returncode, 2)
        self.assertIn("Все сообщения панели", result.stderr)


class Collection(unittest.TestCase):
    CASES = [
        # (source, texts collected)
        ('auto a = "Ошибка сети";', ["Ошибка сети"]),
        ('auto a = L"Копировать";', ["Копировать"]),
        ('auto a = u8"Готово";', ["Готово"]),
        ('auto a = R"(Сырой текст)";', ["Сырой текст"]),
        ('auto a = "Ошибка " "сети";', ["Ошибка сети"]),  # adjacent literals are one
        ('auto a = "Ошибка "\n    // между ними\n    "сети";', ["Ошибка сети"]),
        ('// "Комментарий"\n/* "Блок" */ auto a = 1;', []),
        ('auto a = "http://x"; // "Комментарий"', []),  # "//" inside a literal starts no comment
        ('auto a = "c:\\\\windows\\\\hosts строки";', ["c:\\windows\\hosts строки"]),
        ('auto a = "Строка\\r\\nвторая \\"в кавычках\\"";', ['Строка\r\nвторая "в кавычках"']),
        ("int n = 120'000; auto a = \"Текст\";", ["Текст"]),  # a digit separator is no character literal
        ("char q = '\"'; auto a = \"Текст\";", ["Текст"]),  # nor is a quote in a character literal a string
        ('throw Failure("Cannot create file \\"" + path + "\\". ");', ['Cannot create file "']),
        ('auto a = "\'%s\' is not a valid integer value";', ["'%s' is not a valid integer value"]),
        ('auto a = "I/O error " + n;', ["I/O error "]),
        ('auto a = "GET "; auto b = "text/html, */*"; auto c = "route delete "; auto d = "vel_service.exe";', []),
        ('auto a = "Accept: "; auto b = "TIMEOUT /T 20"; auto c = "no text field named ";', []),
        ('auto a = "SELECT * from ci003";', []),  # named in NEVER_SHOWN
    ]

    def test_literals_by_table(self):
        for source, expected in self.CASES:
            with self.subTest(source=source):
                self.assertEqual(collected(source), expected)

    def test_the_layout_table_and_the_report_body_are_left_out_and_only_they(self):
        source = 'auto a = "Надпись"; auto b = "Login name";'
        for own_words in ("main/layout.cpp", "main/support_report.cpp", "platform/win32/workstation.cpp"):
            with self.subTest(file=own_words):
                self.assertEqual(collected(source, own_words), [])
        for checked in ("main/pages/layout.cpp", "main/support_report.h", "platform/workstation.cpp"):
            with self.subTest(file=checked):
                self.assertEqual(collected(source, checked), ["Надпись", "Login name"])

    def test_line_numbers_are_those_of_the_first_piece(self):
        lines = [line for line, _ in check_guide.string_literals('int a;\nauto b = "Один "\n  "два";\nauto c = "Три";')]
        self.assertEqual(lines, [2, 4])


class Matching(unittest.TestCase):
    CASES = [
        # (text from the code, first cell of the guide, covered)
        ("Специалистов в учреждении: ", "Специалистов в учреждении: ‹число›", True),
        ("Failed to set data for '%s'", "Failed to set data for '‹имя значения›'.", True),
        ("OLE error %08lX", "OLE error ‹код›.", True),
        ("Код %d из %d", "Код ‹n› из ‹m›", True),
        ("Код %d из %d", "из ‹m› Код ‹n›", False),  # the pieces keep their order
        ("Ошибка сети", "Ошибка ‹что›", False),  # a placeholder does not stand for fixed text
        ("Ошибка сети", "Ошибка сети‹подробности›", True),
        ("Внимание\rВозможны проблемы", "Внимание<br>Возможны проблемы", True),
        ("Маршрут установлен ", "Маршрут установлен<br><br>Пропишите", True),
        (" (код ", "Ошибка установки драйвера (код ‹код›)", True),
        ("Connection refused.", "Socket Error # 10061<br>Connection refused.", True),
        ("Connection refused.", "Socket Error # 10061<br>Connection refused", False),
        ("Маршрут удален", "Маршрут установлен", False),
        ("Маршрут удален", "‹любой текст›", False),
    ]

    def test_placeholders_and_line_breaks_by_table(self):
        for text, cell, expected in self.CASES:
            with self.subTest(text=text, cell=cell):
                self.assertEqual(check_guide.covered(text, [check_guide.cell_pattern_text(cell)]), expected)

    def test_only_the_table_under_the_heading_counts(self):
        guide = (FIXTURE / "guide_ru.md").read_text(encoding="utf-8")
        cells = check_guide.table_first_cells(guide)
        self.assertEqual(cells, ["**Группа**", "Настройки сохранены!", "Найдено записей: ‹число›",
                                 "Cannot open file '‹имя›'."])


if __name__ == "__main__":
    unittest.main(verbosity=2)
