/*
 * Parses plain-text scenario tables into cases of input steps with expected fields, replays a case
 * through a TScenarioDriver, and writes cases and observations as JSON. ParseScenarios reads a
 * table line by line: an unindented "case" line opens a case, unindented "skip" and "differs"
 * lines attach platform notes to it, and each indented line becomes a step read by ReadStep, whose
 * values come from ReadValue. Each parse error is thrown as a runtime_error that begins with
 * file:line. RunScenario replays each step, then checks the observed fields against the controls
 * and against the expectations resolved for the driver's platform.
 */
#include "support/Scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// The only platform names a skip or differs note, or a "platform:" prefix on an expectation, may
// use.
const char* const kPlatforms[] = {"fake", "qt", "win32", "web"};

// Parse errors go through here, so each message reads "file:line: what" and points at the table
// line that caused it.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what)
{
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

bool Known(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
// The same membership test over a plain array, used with kPlatforms and std::size.
bool Known(const char* const* names, size_t count, const std::string& name)
{
    return std::find(names, names + count, name) != names + count;
}

// Encodes one code point as UTF-8 in one to four bytes, chosen by range; U+00E9 is below 0x800 and
// becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads a value at pos: a double-quoted string with escapes (\uXXXX is one UTF-16 unit, so
// that half of a pair can be written), optionally followed by *N, or a bare word up to the
// next blank.
UnicodeString ReadValue(const std::string& s, size_t& pos, const std::string& file, int line)
{
    std::u16string out;
    std::string bytes;  // UTF-8 not yet in out
    // Pending bytes are converted to UTF-16 in one go, so a multi-byte character pushed byte by
    // byte is decoded whole.
    const auto flush = [&] {
        out += UnicodeString::FromUtf8(bytes).view();
        bytes.clear();
    };
    if (pos < s.size() && s[pos] == '"') {
        ++pos;
        while (true) {
            if (pos >= s.size()) Fail(file, line, "a text without its closing quote");
            const char c = s[pos++];
            if (c == '"') break;
            if (c != '\\') {
                bytes += c;
                continue;
            }
            if (pos >= s.size()) Fail(file, line, "a text ending in a backslash");
            const char e = s[pos++];
            switch (e) {
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            case '\\': bytes += '\\'; break;
            case '"': bytes += '"'; break;
            case 'u': {
                if (pos + 4 > s.size()) Fail(file, line, "\\u needs four hex digits");
                const std::string hex = s.substr(pos, 4);
                if (!std::all_of(hex.begin(), hex.end(), [](unsigned char h) { return std::isxdigit(h); }))
                    Fail(file, line, "\\u needs four hex digits");
                // Flushed first so that the unit lands after the text read before it, not ahead of
                // it.
                flush();
                out += static_cast<char16_t>(std::stoul(hex, nullptr, 16));
                pos += 4;
                break;
            }
            default: Fail(file, line, std::string("an unknown escape \\") + e);
            }
        }
        flush();
        // The repeat applies to the whole decoded text: "ab"*3 gives "ababab", and *0 gives an
        // empty text.
        if (pos < s.size() && s[pos] == '*') {
            size_t end = ++pos;
            while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
            // end == pos means no digit follows the star; more than four digits is refused, so a
            // text repeats at most 9999 times.
            if (end == pos || end - pos > 4) Fail(file, line, "a repeat needs a count");
            const int n = std::stoi(s.substr(pos, end - pos));
            pos = end;
            const std::u16string once = out;
            out.clear();
            for (int i = 0; i < n; ++i) out += once;
        }
    } else {
        // A bare value ends at the first space or tab and takes no escapes, so a text with blanks
        // must be quoted.
        const size_t end = s.find_first_of(" \t", pos);
        bytes = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? s.size() : end;
        flush();
    }
    return UnicodeString(std::move(out));
}

// "1/8", "2", "0.5": a number of notches, positive and at most 100.
double ReadNotches(const std::string& word, const std::string& file, int line)
{
    const size_t slash = word.find('/');
    const auto number = [&](const std::string& w) {
        // Only digits and dots, at most eight characters, so signs, exponents and blanks are
        // refused before stod reads the word.
        if (w.empty() || w.size() > 8 || !std::all_of(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; }))
            Fail(file, line, "a wheel's turn is a number of notches, as 2, 0.5 or 1/8");
        return std::stod(w);
    };
    // "1/8" is split at the first slash and each side is checked and read on its own, giving
    // 0.125; "1/2/3" fails because "2/3" holds a slash.
    const double n = slash == std::string::npos ? number(word) : number(word.substr(0, slash)) / number(word.substr(slash + 1));
    // Written as a negated test so that the NaN from "0/0" fails too; "1/0" gives infinity and
    // fails the upper bound.
    if (!(n > 0 && n <= 100)) Fail(file, line, "a wheel's turn is a number of notches, as 2, 0.5 or 1/8");
    return n;
}

void SkipBlanks(const std::string& s, size_t& pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

// Skips leading blanks, returns the word up to the next blank and leaves pos on that blank or at
// the end; an empty result means nothing is left.
std::string Word(const std::string& s, size_t& pos)
{
    SkipBlanks(s, pos);
    const size_t end = s.find_first_of(" \t", pos);
    std::string w = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? s.size() : end;
    return w;
}

// "skip web, win32: reason" after its first word.
void ReadPlatformNote(const std::string& rest, std::map<std::string, std::string>& into, const std::string& file, int line)
{
    // The first colon splits platforms from the reason, so the reason itself may hold colons.
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) Fail(file, line, "a platform note needs \"PLATFORM: reason\"");
    std::string reason = rest.substr(colon + 1);
    reason.erase(0, reason.find_first_not_of(" \t"));
    if (reason.empty()) Fail(file, line, "a platform note needs its reason");
    // Platforms are comma-separated and trimmed on both sides; a later note naming the same
    // platform replaces the earlier reason.
    std::stringstream platforms(rest.substr(0, colon));
    std::string p;
    while (std::getline(platforms, p, ',')) {
        p.erase(0, p.find_first_not_of(" \t"));
        p.erase(p.find_last_not_of(" \t") + 1);
        if (!Known(kPlatforms, std::size(kPlatforms), p)) Fail(file, line, "an unknown platform \"" + p + "\"");
        into[p] = reason;
    }
}

TScenarioStep ReadStep(const std::string& s, const std::string& file, int line)
{
    TScenarioStep step;
    step.Line = line;
    // Without "=>" the whole line is input and the step has no expectations.
    const size_t arrow = s.find("=>");
    const std::string input = s.substr(0, arrow);
    size_t pos = 0;
    step.Input = Word(input, pos);
    SkipBlanks(input, pos);
    // A repeat is "x" with one to three digits: "x12" sets Repeat to 12.
    const auto repeat = [&](const std::string& times) {
        if (times.size() < 2 || times[0] != 'x' || !std::all_of(times.begin() + 1, times.end(), ::isdigit) ||
            times.size() > 4)
            Fail(file, line, "a step repeats as xN");
        step.Repeat = std::stoi(times.substr(1));
    };
    if (step.Input == "key") {
        step.Argument = Word(input, pos);
        if (const std::string times = Word(input, pos); !times.empty()) repeat(times);
        if (step.Argument.empty()) Fail(file, line, "key needs a key");
        // The chord is parsed here only as a check, so that an unknown key fails at load with its
        // file:line; the driver later receives the chord as text.
        try {
            ParseScenarioChord(step.Argument);
        } catch (const std::runtime_error& e) {
            Fail(file, line, e.what());
        }
    } else if (step.Input == "type" || step.Input == "commit" || step.Input == "paste" || step.Input == "clip" ||
               step.Input == "outside") {
        if (pos >= input.size() || input[pos] != '"') Fail(file, line, step.Input + " needs a quoted text");
        step.Text = ReadValue(input, pos, file, line);
        if (step.Input == "type") {
            if (const std::string held = Word(input, pos); !held.empty()) {
                try {
                    step.Modifiers = ParseScenarioModifiers(held);
                } catch (const std::runtime_error& e) {
                    Fail(file, line, e.what());
                }
            }
        } else if (step.Input == "commit") {
            // An optional "over START,LENGTH", each number of at most three digits: "over 2,3"
            // stores the pair (2, 3).
            if (const std::string over = Word(input, pos); !over.empty()) {
                const std::string range = Word(input, pos);
                const size_t comma = range.find(',');
                const auto digits = [](const std::string& w) {
                    return !w.empty() && w.size() <= 3 && std::all_of(w.begin(), w.end(), ::isdigit);
                };
                if (over != "over" || comma == std::string::npos || !digits(range.substr(0, comma)) ||
                    !digits(range.substr(comma + 1)))
                    Fail(file, line, "a commit replaces text as over START,LENGTH");
                step.Over = std::pair(std::stoi(range.substr(0, comma)), std::stoi(range.substr(comma + 1)));
            }
        }
    } else if (step.Input == "wheel") {
        step.Argument = Word(input, pos);
        if (step.Argument != "up" && step.Argument != "down") Fail(file, line, "wheel goes up or down");
        double notches = 1;
        std::string next = Word(input, pos);
        // A word after the direction is a number of notches unless it starts with 'x', in which
        // case it is the repeat, so both "wheel up x3" and "wheel up 1/8 x3" parse.
        if (!next.empty() && next[0] != 'x') {
            notches = ReadNotches(next, file, line);
            next = Word(input, pos);
        }
        if (!next.empty()) repeat(next);
        // The sign carries the direction: "wheel down 0.5" stores -0.5, "wheel up" alone stores 1.
        step.Notches = step.Argument == "up" ? notches : -notches;
    } else if (step.Input == "click") {
        step.Argument = Word(input, pos);
        if (step.Argument.empty()) Fail(file, line, "click needs a control");
    } else if (step.Input == "choose") {
        step.Argument = Word(input, pos);
        if (step.Argument.empty() || !std::all_of(step.Argument.begin(), step.Argument.end(), ::isdigit) ||
            step.Argument.size() > 3)
            Fail(file, line, "choose needs an entry number");
    } else {
        Fail(file, line, "an unknown input \"" + step.Input + "\"");
    }
    // A word left over after the input's arguments is an error, so a misspelt or extra argument
    // cannot pass unnoticed.
    if (!Word(input, pos).empty()) Fail(file, line, "more after the input than it takes");
    if (arrow == std::string::npos) return step;

    const std::string expect = s.substr(arrow + 2);
    pos = 0;
    while (true) {
        SkipBlanks(expect, pos);
        if (pos >= expect.size()) break;
        // Each expectation is name=value with no blank before "="; the name may be
        // "platform:field", with the field checked against ScenarioFields and the platform against
        // kPlatforms.
        const size_t eq = expect.find('=', pos);
        if (eq == std::string::npos) Fail(file, line, "an expectation needs name=value");
        const std::string name = expect.substr(pos, eq - pos);
        const size_t colon = name.find(':');
        const std::string bare = colon == std::string::npos ? name : name.substr(colon + 1);
        if (!Known(ScenarioFields(), bare)) Fail(file, line, "an unknown expectation \"" + name + "\"");
        if (colon != std::string::npos && !Known(kPlatforms, std::size(kPlatforms), name.substr(0, colon)))
            Fail(file, line, "an unknown platform in \"" + name + "\"");
        pos = eq + 1;
        // The value may be quoted with escapes or bare; a name given twice in one step keeps its
        // last value.
        step.Expect[name] = ReadValue(expect, pos, file, line);
    }
    return step;
}

// Text as a JSON string's body or a message's: UTF-8, control characters and halves of a
// pair as \u escapes.
std::string Escaped(const UnicodeString& s, bool json)
{
    std::string out;
    const std::u16string_view v = s.view();
    for (size_t i = 0; i < v.size(); ++i) {
        const char16_t c = v[i];
        // A valid pair combines into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, written as four UTF-8 bytes.
        if (IsHighSurrogate(c) && i + 1 < v.size() && IsLowSurrogate(v[i + 1])) {
            AppendUtf8(out, 0x10000u + ((static_cast<unsigned>(c) - 0xD800u) << 10) + (static_cast<unsigned>(v[++i]) - 0xDC00u));
        } else if (c == u'\n') {
            out += "\\n";
        } else if (json && (c == u'"' || c == u'\\')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string Show(const UnicodeString& s)
{
    if (s.Length() > 40)
        return "\"" + Escaped(UnicodeString(s.view().substr(0, 30)), false) + "…\" (" + std::to_string(s.Length()) + " units)";
    return "\"" + Escaped(s, false) + "\"";
}

}  // namespace

std::vector<TScenarioCase> ParseScenarios(const std::string& text, const std::string& file)
{
    std::vector<TScenarioCase> cases;
    std::istringstream in(text);
    std::string s;
    int line = 0;
    while (std::getline(in, s)) {
        ++line;
        // Dropping a trailing CR makes tables with CRLF line ends parse the same.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        size_t pos = 0;
        SkipBlanks(s, pos);
        // A comment must start at the line's first non-blank character; blank lines are skipped
        // too.
        if (pos >= s.size() || s[pos] == '#') continue;
        // Indentation alone tells a step from a case or note line; any leading space or tab
        // counts.
        const bool indented = pos > 0;
        const std::string first = Word(s, pos);
        SkipBlanks(s, pos);
        if (!indented && first == "case") {
            TScenarioCase c;
            c.Name = s.substr(pos);
            c.File = file;
            c.Line = line;
            if (c.Name.empty()) Fail(file, line, "a case needs a name");
            // Names are compared through ScenarioTestName, so "paste, twice" and "Paste twice"
            // collide as PasteTwice.
            for (const TScenarioCase& other : cases)
                if (ScenarioTestName(other) == ScenarioTestName(c)) Fail(file, line, "a second case named \"" + c.Name + "\"");
            cases.push_back(std::move(c));
        } else if (cases.empty()) {
            Fail(file, line, "a step before the first case");
        } else if (!indented && (first == "skip" || first == "differs")) {
            // A note attaches to the latest case; skip and differs go into separate maps.
            ReadPlatformNote(s.substr(pos), first == "skip" ? cases.back().Skip : cases.back().Differs, file, line);
        } else if (indented) {
            cases.back().Steps.push_back(ReadStep(s.substr(s.find_first_not_of(" \t")), file, line));
        } else {
            Fail(file, line, "a line that is no case, note or indented step");
        }
    }
    // These checks need the whole table, since a differs line may come after the step whose
    // platform-prefixed expectation needs it.
    for (const TScenarioCase& c : cases) {
        if (c.Steps.empty()) Fail(file, c.Line, "the case \"" + c.Name + "\" has no step");
        for (const TScenarioStep& step : c.Steps)
            for (const auto& [name, value] : step.Expect) {
                const size_t colon = name.find(':');
                if (colon != std::string::npos && !c.Differs.count(name.substr(0, colon)))
                    Fail(file, step.Line, "\"" + name + "\" without a differs line for its platform");
            }
    }
    return cases;
}

// Each file is parsed on its own, so duplicate case names are refused only within one file; the
// cases keep ScenarioFiles order.
std::vector<TScenarioCase> ReadScenarios()
{
    std::vector<TScenarioCase> all;
    for (const auto& [name, text] : ScenarioFiles()) {
        std::vector<TScenarioCase> cases = ParseScenarios(text, name);
        all.insert(all.end(), cases.begin(), cases.end());
    }
    if (all.empty()) throw std::runtime_error("the scenario table has no case");
    return all;
}

namespace {

// This order also fixes the order of modifier names in the JSON output.
const std::pair<const char*, TShiftFlag> kModifiers[] = {
    {"Ctrl+", ssCtrl}, {"Shift+", ssShift}, {"Alt+", ssAlt}, {"Meta+", ssMeta}};

// The modifiers at the start of a chord, taken off rest.
unsigned TakeModifiers(std::string& rest)
{
    unsigned held = 0;
    // Passes repeat until one strips nothing, so modifiers come off in any order: "Shift+Ctrl+A"
    // leaves "A" with both flags set.
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prefix, flag] : kModifiers) {
            const std::string p = prefix;
            if (rest.rfind(p, 0) == 0) {
                held |= flag;
                rest.erase(0, p.size());
                more = true;
            }
        }
    }
    return held;
}

}  // namespace

TKeyInput ParseScenarioChord(const std::string& chord)
{
    static const std::map<std::string, TKey> keys = {
        {"Backspace", TKey::Backspace}, {"Delete", TKey::Delete}, {"Insert", TKey::Insert},
        {"Enter", TKey::Enter},         {"Escape", TKey::Escape}, {"Tab", TKey::Tab},
        {"Space", TKey::Space},         {"Left", TKey::Left},     {"Right", TKey::Right},
        {"Up", TKey::Up},               {"Down", TKey::Down},     {"Home", TKey::Home},
        {"End", TKey::End},             {"PageUp", TKey::PageUp}, {"PageDown", TKey::PageDown},
        {"F4", TKey::F4},               {"A", TKey::A},           {"C", TKey::C},
        {"V", TKey::V},                 {"X", TKey::X},           {"Y", TKey::Y},
        {"Z", TKey::Z},
    };
    TKeyInput key;
    std::string rest = chord;
    key.Shift = TakeModifiers(rest);
    const auto it = keys.find(rest);
    // What remains must match a table name exactly, so "Ctrl+a" is refused.
    if (it == keys.end()) throw std::runtime_error("a key the table does not know: " + chord);
    key.Key = it->second;
    return key;
}

unsigned ParseScenarioModifiers(const std::string& modifiers)
{
    // A trailing "+" lets the last modifier match its prefix: "Ctrl+Shift" becomes "Ctrl+Shift+"
    // and is consumed whole; anything left, or no modifier, is an error.
    std::string rest = modifiers + "+";
    const unsigned held = TakeModifiers(rest);
    if (!rest.empty() || held == 0) throw std::runtime_error("modifiers the table does not know: " + modifiers);
    return held;
}

const std::vector<std::string>& ScenarioFields()
{
    // The only field names an expectation may check; a platform prefix is removed before this
    // test.
    static const std::vector<std::string> fields = {"text", "sel",  "index", "values", "focus",
                                                    "list", "highlight", "kind", "labels"};
    return fields;
}

UnicodeString SelectionField(int start, int length)
{
    // Start 2 and length 3 give "2,3".
    return UnicodeString::FromUtf8(std::to_string(start) + "," + std::to_string(length));
}

UnicodeString ListField(bool open) { return open ? u"open" : u"closed"; }

UnicodeString JoinedField(const std::vector<UnicodeString>& parts)
{
    std::u16string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += u',';
        out += parts[i].view();
    }
    return UnicodeString(std::move(out));
}

UnicodeString KindField(bool boltChecked, bool nutChecked, bool boltShown, bool nutShown)
{
    // "bolt" only when the bolt is checked and shown and the nut is neither; a checked but hidden
    // bolt gives "neither".
    if (boltChecked && boltShown && !nutChecked && !nutShown) return u"bolt";
    if (nutChecked && nutShown && !boltChecked && !boltShown) return u"nut";
    return u"neither";
}

std::map<std::string, UnicodeString> ExpectationsFor(const TScenarioStep& step, const std::string& platform)
{
    std::map<std::string, UnicodeString> expect;
    // Plain expectations are taken first and this platform's prefixed ones then overwrite them:
    // text=a with qt:text=b gives b on qt and a elsewhere; other platforms' prefixes are dropped.
    for (const auto& [name, value] : step.Expect)
        if (name.find(':') == std::string::npos) expect[name] = value;
    for (const auto& [name, value] : step.Expect)
        if (name.rfind(platform + ":", 0) == 0) expect[name.substr(platform.size() + 1)] = value;
    return expect;
}

std::string ObservedAsJson(const TObserved& observed)
{
    // Fields come out in the map's key order, each value as a JSON string.
    std::string out = "{";
    const char* comma = "";
    for (const auto& [name, value] : observed) {
        out += comma;
        out += '"';
        out += Escaped(UnicodeString::FromUtf8(name), true);
        out += "\": \"";
        out += Escaped(value, true);
        out += '"';
        comma = ", ";
    }
    out += '}';
    return out;
}

std::string ScenariosAsJson(const std::vector<TScenarioCase>& cases, const std::string& platform)
{
    // Written piece by piece with +=: a JSON document of a few hundred kilobytes.
    std::string out;
    const auto text = [&](const UnicodeString& t) {
        out += '"';
        out += Escaped(t, true);
        out += '"';
    };
    // Narrow strings are read as UTF-8 and escaped the same way as text.
    const auto str = [&](const std::string& utf8) { text(UnicodeString::FromUtf8(utf8)); };
    const auto notes = [&](const std::map<std::string, std::string>& m) {
        out += '{';
        const char* comma = "";
        for (const auto& [platform, why] : m) {
            out += comma;
            str(platform);
            out += ": ";
            str(why);
            comma = ", ";
        }
        out += '}';
    };
    out += "[\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        const TScenarioCase& c = cases[i];
        out += "  {\"name\": ";
        str(c.Name);
        out += ", \"test_name\": ";
        str(ScenarioTestName(c));
        out += ", \"file\": ";
        str(c.File);
        out += ", \"line\": ";
        out += std::to_string(c.Line);
        out += ", \"skip\": ";
        notes(c.Skip);
        out += ", \"differs\": ";
        notes(c.Differs);
        out += ", \"steps\": [\n";
        for (size_t k = 0; k < c.Steps.size(); ++k) {
            const TScenarioStep& step = c.Steps[k];
            out += "    {\"line\": ";
            out += std::to_string(step.Line);
            out += ", \"input\": ";
            str(step.Input);
            out += ", \"argument\": ";
            str(step.Argument);
            out += ", \"text\": ";
            text(step.Text);
            out += ", \"repeat\": ";
            out += std::to_string(step.Repeat);
            out += ", \"modifiers\": [";
            const char* comma = "";
            // Modifier names are written without their "+", in kModifiers order.
            for (const auto& [prefix, flag] : kModifiers) {
                if (!(step.Modifiers & flag)) continue;
                out += comma;
                str(std::string(prefix, std::strlen(prefix) - 1));
                comma = ", ";
            }
            out += "], \"over\": ";
            if (step.Over) {
                out += '[';
                out += std::to_string(step.Over->first);
                out += ", ";
                out += std::to_string(step.Over->second);
                out += ']';
            } else {
                out += "null";
            }
            char notches[32];
            // Seventeen significant digits let a double read back unchanged, so 0.125 prints as
            // 0.125 and 0.1 as 0.10000000000000001.
            std::snprintf(notches, sizeof notches, "%.17g", step.Notches);
            out += ", \"notches\": ";
            out += notches;
            out += ", \"expect\": {";
            comma = "";
            // Expectations are written already resolved for the given platform, so the JSON holds
            // no platform prefixes.
            for (const auto& [name, value] : ExpectationsFor(step, platform)) {
                out += comma;
                str(name);
                out += ": ";
                text(value);
                comma = ", ";
            }
            // Closes the expect and step objects; only the last step, like the last case below,
            // has no trailing comma.
            out += k + 1 < c.Steps.size() ? "}},\n" : "}}\n";
        }
        out += i + 1 < cases.size() ? "  ]},\n" : "  ]}\n";
    }
    out += "]\n";
    return out;
}

std::string ScenarioTestName(const TScenarioCase& c)
{
    std::string name;
    bool upper = true;
    // Each run of letters and digits starts upper-case and other characters are dropped: "paste
    // over a selection" gives "PasteOverASelection"; later letters keep their case.
    for (unsigned char ch : c.Name) {
        if (std::isalnum(ch)) {
            name += upper ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// Prints a case as its file, line and name.
void PrintTo(const TScenarioCase& c, std::ostream* os) { *os << c.File << ":" << c.Line << " " << c.Name; }

std::vector<std::string> WidgetsAgainstControls(const TObserved& widgets, const TObserved& controls)
{
    std::vector<std::string> wrong;
    const auto focus = widgets.find("focus");
    // The window counts as focused only when a "focus" field is observed and is not "none".
    const bool windowHasFocus = focus != widgets.end() && focus->second != UnicodeString(u"none");
    for (const auto& [name, shown] : widgets) {
        const auto held = controls.find(name);
        // Only fields the controls also report are compared, and equal values pass.
        if (held == controls.end() || held->second == shown) continue;
        // Without focus, focus and sel are not compared with the controls; every other field still
        // is.
        if (!windowHasFocus && (name == "focus" || name == "sel")) continue;
        wrong.push_back("the widgets show " + name + " " + Show(shown) + ", the controls hold " + Show(held->second));
    }
    return wrong;
}

std::vector<std::string> RunScenario(const TScenarioCase& c, TScenarioDriver& driver)
{
    std::vector<std::string> failures;
    const std::string platform = driver.Platform();
    // Start comes before the first input and Finish after the last step, also when a step has
    // failed.
    driver.Start();
    for (const TScenarioStep& step : c.Steps) {
        const std::string where = c.File + ":" + std::to_string(step.Line) + " (" + c.Name + "): ";
        // The input is sent Repeat times and the fields are observed once, after the last repeat.
        for (int i = 0; i < step.Repeat; ++i) {
            if (step.Input == "key") driver.Key(step.Argument);
            else if (step.Input == "type") driver.Type(step.Text, step.Modifiers);
            else if (step.Input == "commit") driver.Commit(step.Text, step.Over);
            else if (step.Input == "paste") {
                // A paste puts the text on the clipboard, then sends Ctrl+V.
                driver.Clip(step.Text);
                driver.Key("Ctrl+V");
            } else if (step.Input == "clip") driver.Clip(step.Text);
            else if (step.Input == "outside") driver.Outside(step.Text);
            else if (step.Input == "wheel") driver.Wheel(step.Notches);
            else if (step.Input == "click") driver.Click(step.Argument);
            else if (step.Input == "choose") driver.Choose(std::stoi(step.Argument));
        }
        const TObserved seen = driver.Observe();
        // Widgets are checked against the controls after every step, whether or not it has
        // expectations.
        for (const std::string& wrong : WidgetsAgainstControls(seen, driver.Controls())) failures.push_back(where + wrong);
        for (const auto& [name, want] : ExpectationsFor(step, platform)) {
            const auto got = seen.find(name);
            // An expected field missing from the observation is reported rather than skipped.
            if (got == seen.end())
                failures.push_back(where + "the harness cannot read " + name);
            else if (got->second != want)
                failures.push_back(where + name + " is " + Show(got->second) + ", expected " + Show(want));
        }
        // Later steps are not run once a step has failed, since they would start from a state
        // already known to be wrong.
        if (!failures.empty()) break;
    }
    driver.Finish();
    return failures;
}
