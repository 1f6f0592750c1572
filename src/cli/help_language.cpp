/*
 * Supplies the Russian wording of the command line's help and decides from the locale whether it
 * is wanted. The two jobs are independent: the lookups never check the language, so a caller
 * settles that first, through HelpLanguageFromEnvironment or HelpLanguageOf, and then asks for the
 * texts. Whole help texts go through a map, built from kRussianHelp on the first lookup and
 * unchanged afterwards, whose key is the exact English string. The layout words are not looked up
 * here but handed out as a span of pairs for the caller to apply.
 */
#include "cli/help_language.h"

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace k1804 {
namespace {

// Every text of the command line's help, English as registered -> Russian.
// A command or option added (or an English text changed) needs its line here:
// the tests run every command's --help under a Russian locale and name any
// text left in English.
constexpr HelpTranslation kRussianHelp[] = {
    // the program and the texts CLI11 gives every command
    {"k1804 - a teaching simulator of a microprogrammed K1804 bit-slice processor",
     "k1804 — учебный симулятор микропрограммного процессора на секционных БИС серии К1804"},
    {"Print this help message and exit", "Показать эту справку и выйти"},
    {"Where to run: terminal or window (default: the window when a display is there)",
     "Где работать: terminal (в терминале) или window (в своём окне); по умолчанию — в окне, "
     "если есть дисплей"},
    {"Print the version and exit", "Показать версию и выйти"},
    {"How a terminal shows the diagrams: auto, kitty, sixel, iterm, symbols or text "
     "(default: $K1804_PICTURE, else auto)",
     "Как терминал показывает структурные схемы: auto, kitty, sixel, iterm, symbols или text "
     "(по умолчанию — значение $K1804_PICTURE, а без него auto)"},
    {"k1804 [--ui ...] [--picture ...] FILE.k04 starts with that microprogram opened.",
     "Команда k1804 [--ui ...] [--picture ...] ФАЙЛ.k04 запускает симулятор и сразу открывает "
     "эту микропрограмму."},
    // k1804 run
    {"Run k04 microprograms without screen or keys and report the machine as JSON Lines",
     "Выполнить микропрограммы k04 без экрана и клавиатуры и вывести состояние машины в формате "
     "JSON Lines"},
    {"The microprogram files (.k04; '-' for standard input); with several, every line begins "
     "with \"file\"",
     "Файлы микропрограмм (.k04; '-' — стандартный ввод); если файлов несколько, каждая строка "
     "начинается с \"file\""},
    {"Start address, 0 to 15 (default 0)", "Начальный адрес, от 0 до 15 (по умолчанию 0)"},
    {"Stop after this many cycles, at least 1 (default 1000000)",
     "Остановиться после стольких тактов, не меньше 1 (по умолчанию 1000000)"},
    {"Print the machine after every cycle; --trace=changes: after the first line, only the keys "
     "that changed",
     "Выводить состояние машины после каждого такта; --trace=changes: после первой строки — "
     "только изменившиеся ключи"},
    // k1804 check
    {"Run a class's k04 files and judge each against the expected values",
     "Выполнить файлы k04 всей группы студентов и сверить каждый с ожидаемыми значениями"},
    {"k04 files, or folders (every file in one whose name ends in .k04, any case)",
     "Файлы k04 или каталоги (из каталога берётся каждый файл, имя которого оканчивается на .k04 "
     "в любом регистре)"},
    {"Expected values, \"NAME=VALUE ...\" (e.g. \"R2=15 Q=0\")",
     "Ожидаемые значения, \"ИМЯ=ЗНАЧЕНИЕ ...\" (например, \"R2=15 Q=0\")"},
    {"An expectations file: NAME=VALUE lines, start=ADDR, cases, a reference, requirements (may "
     "be given several times)",
     "Файл ожидаемых значений: строки ИМЯ=ЗНАЧЕНИЕ, start=АДРЕС, случаи, эталон, требования "
     "(можно задать несколько раз)"},
    {"The seed of the random cases, over the expectations files' own",
     "Начальное значение для случайных случаев (важнее заданного в файлах)"},
    {"A listing whose '; expect:' lines hold the values",
     "Листинг, в строках '; expect:' которого записаны ожидаемые значения"},
    {"Start address, 0 to 15 (default 0, or start= of the file)",
     "Начальный адрес, от 0 до 15 (по умолчанию 0 или start= из файла ожиданий)"},
    {"A run that has not stopped after this many cycles is unfinished (default 100000)",
     "Прогон, не остановившийся за столько тактов, считается незавершённым (по умолчанию 100000)"},
    {"text, csv or jsonl (default text)", "Формат вывода: text, csv или jsonl (по умолчанию text)"},
    {"Files run at once (default: one per core)",
     "Сколько файлов выполнять одновременно (по умолчанию — по одному на ядро процессора)"},
    // k1804 dis, k1804 asm
    {"List a k04 microprogram, one readable line per address",
     "Вывести листинг микропрограммы k04: по одной понятной строке на адрес"},
    {"The k04 file ('-' for standard input)", "Файл k04 ('-' — стандартный ввод)"},
    {"Write the listing here instead of standard output",
     "Записать листинг в этот файл, а не в стандартный вывод"},
    {"Assemble a listing into a k04 file", "Ассемблировать листинг в файл k04"},
    {"The listing ('-' for standard input)", "Листинг ('-' — стандартный ввод)"},
    {"The k04 file to write ('-' for standard output; default: the listing's name with the "
     "extension .k04)",
     "Файл k04, в который записать результат ('-' — стандартный вывод; по умолчанию — имя "
     "листинга с расширением .k04)"},
    {"Each line holds one microinstruction:\n"
     "  [NN:] [32 cells in groups of four] [NAME=VALUE ...] [; comment]\n"
     "for example\n"
     "  IS=\"D 0\" ID=RB=F B=1 D=5 CA=CONT   ; R1 := 5\n"
     "Fields: IS IF C0 ID M (or M1 M0) A B D CA BR; a field left out is 0. Values are\n"
     "numbers (0b... for binary) or the names that k1804 dis writes, read without\n"
     "regard to case or blanks; a value with a blank needs quotes. A line without NN:\n"
     "takes the address after the previous one. Comments start with ; or #.\n"
     "The names of every field: man k1804 (COMMANDS, asm).",
     "Каждая строка листинга — одна микрокоманда:\n"
     "  [NN:] [32 разряда группами по четыре] [ИМЯ=ЗНАЧЕНИЕ ...] [; комментарий]\n"
     "например\n"
     "  IS=\"D 0\" ID=RB=F B=1 D=5 CA=CONT   ; R1 := 5\n"
     "Поля: IS IF C0 ID M (или M1 и M0 по отдельности) A B D CA BR; пропущенное поле\n"
     "равно 0. Значения — числа (0b... для двоичных) или имена, которые выводит\n"
     "k1804 dis; регистр букв и пробелы не важны, значение с пробелом берётся в кавычки.\n"
     "Строка без NN: получает адрес, следующий за предыдущим. Комментарий начинается\n"
     "с ; или #. Имена всех полей: man k1804 (раздел КОМАНДЫ, asm)."},
    // k1804 script
    {"Run the whole program on a list of keys and dump the final screen",
     "Прогнать всю программу по списку клавиш и сохранить итоговый экран"},
    {"Key tokens, e.g. \"F5 F6 F6 Esc\"", "Обозначения клавиш, например \"F5 F6 F6 Esc\""},
    {"Read the key tokens from a file", "Прочитать обозначения клавиш из файла"},
    {"Write the screen dump (UTF-8 text) here (default without --png: standard output)",
     "Записать снимок экрана (текст UTF-8) в этот файл (без --png по умолчанию — в стандартный "
     "вывод)"},
    {"Write the screen as a PNG image here", "Записать экран в этот файл как изображение PNG"},
    {"Write the automatic backups of the memory, as an interactive session does",
     "Записывать автоматические резервные копии памяти, как при работе с программой"},
    // k1804 backups, k1804 restore
    {"List the automatic backups of the memory, newest first",
     "Показать автоматические резервные копии памяти микропрограмм, начиная с самой новой"},
    {"Write backup N (as numbered by k1804 backups, or its stamp) to a k04 file",
     "Записать резервную копию N (номер из списка k1804 backups или её отметку) в файл k04"},
    {"The backup's number in k1804 backups (1 = newest), or its stamp YYYYMMDD-HHMMSS-NNN",
     "Номер копии в списке k1804 backups (1 — самая новая) или её отметка YYYYMMDD-HHMMSS-NNN"},
    {"The k04 file to write", "Файл k04, в который записать копию"},
    {"Replace OUT if it exists", "Заменить OUT, если такой файл уже есть"},
    // k1804 labs
    {"Write the students' part of every lab (tasks, start files, public cases) into DIR",
     "Записать в папку DIR всё, что получают студенты: условия работ, исходные файлы, открытые "
     "тесты"},
    {"The class's folder (created if it is not there)", "Папка группы (создаётся, если её нет)"},
    {"Replace the files that are already there", "Заменить уже имеющиеся в папке файлы"},
    // group titles
    {"Options", "Параметры"},
    {"Subcommands", "Команды"},
};

// The words CLI11's formatter puts around the texts.
constexpr HelpTranslation kRussianLabels[] = {
    {"Usage", "Использование"}, {"OPTIONS", "ПАРАМЕТРЫ"},     {"SUBCOMMAND", "КОМАНДА"},
    {"SUBCOMMANDS", "КОМАНДЫ"}, {"Positionals", "Аргументы"}, {"REQUIRED", "ОБЯЗАТЕЛЕН"},
    {"Excludes", "Исключает"},  {"Needs", "Требует"},         {"Env", "Переменная"},
};

// Gives the lookup form of kRussianHelp, keyed by the English text. The map is a function-local
// static, so it is built once, on the first call, even if several threads arrive together, and the
// returned reference stays good until the program's static objects are destroyed. A run that never
// asks for a Russian text never pays for building it.
const std::map<std::string, std::string>& RussianHelp() {
  // The lambda is called on the spot, which lets the table be filled by a loop and still be const
  // for everyone who reads it afterwards.
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    // The first entry wins: emplace leaves an existing key alone, so a second line with the same
    // English text would have no effect. Emplace also builds the strings explicitly from the
    // string_views; std::string has no implicit conversion from string_view, so a plain braced
    // insert would not compile.
    for (const HelpTranslation& entry : kRussianHelp) t.emplace(entry.english, entry.russian);
    return t;
  }();
  return table;
}

}  // namespace

// Matches the whole text byte for byte, including case, punctuation and the line breaks of a
// multi-line footer. "Options" gives "Параметры", while "OPTIONS" comes back as it is, because
// that spelling is only among the layout words. A changed comma in a registered English text is
// therefore enough to lose its translation, without any error.
std::string RussianHelpText(const std::string& english) {
  const auto& table = RussianHelp();
  const auto found = table.find(english);
  // The end test has to come before found->second, since the end iterator refers to no entry.
  // Either way the caller receives its own copy, so changing the result cannot touch the table.
  return found == table.end() ? english : found->second;
}

// The span looks straight into the constexpr array, which has static storage, so it may be kept
// for as long as the program runs. A word added to kRussianLabels shows up here without further
// change, because the span takes its length from the array.
std::span<const HelpTranslation> RussianHelpLabels() { return kRussianLabels; }

// Works only on its arguments and reads no environment, so any combination can be tried directly.
// With null, "" and "ru_RU.UTF-8" the first two are passed over and the answer is Russian; with
// "C", null and "ru_RU.UTF-8" the answer is English, because "C" is set and ends the search before
// lang is looked at.
HelpLanguage HelpLanguageOf(const char* lcAll, const char* lcMessages, const char* lang) {
  // The order of this list is the precedence of the variables. The null test comes before *value,
  // which must not be read through a null pointer. The first usable value returns at once whatever
  // its language, so a later "ru" cannot override an earlier "en_US.UTF-8". The prefix comparison
  // is case-sensitive: "RU" counts as English.
  for (const char* value : {lcAll, lcMessages, lang})
    if (value && *value)
      return std::string_view(value).starts_with("ru") ? HelpLanguage::Russian
                                                       : HelpLanguage::English;
  // Reached only when all three values are null or empty.
  return HelpLanguage::English;
}

// Reads the environment anew on every call and remembers nothing, so a variable changed between
// two calls changes the answer.
HelpLanguage HelpLanguageFromEnvironment() {
  // The arguments must stay in the order of HelpLanguageOf's parameters; all three have the same
  // type, so the compiler would not notice a swap. getenv returns null for an unset variable,
  // which HelpLanguageOf accepts, and the pointers are not kept after the call.
  return HelpLanguageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace k1804
