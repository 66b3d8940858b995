#include "support/Scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

const char* const kExpectNames[] = {"text", "sel", "index", "values", "focus", "list", "highlight", "kind", "labels"};
const char* const kPlatforms[] = {"fake", "qt", "win32", "web"};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what)
{
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

bool Known(const char* const* names, size_t count, const std::string& name)
{
    return std::find(names, names + count, name) != names + count;
}

void AppendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads a value at pos: a double-quoted string with escapes, optionally followed by *N, or a
// bare word up to the next blank.
UnicodeString ReadValue(const std::string& s, size_t& pos, const std::string& file, int line)
{
    std::string out;
    if (pos < s.size() && s[pos] == '"') {
        ++pos;
        while (true) {
            if (pos >= s.size()) Fail(file, line, "a text without its closing quote");
            const char c = s[pos++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= s.size()) Fail(file, line, "a text ending in a backslash");
            const char e = s[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'u': {
                if (pos + 4 > s.size()) Fail(file, line, "\\u needs four hex digits");
                const std::string hex = s.substr(pos, 4);
                if (!std::all_of(hex.begin(), hex.end(), [](unsigned char h) { return std::isxdigit(h); }))
                    Fail(file, line, "\\u needs four hex digits");
                AppendUtf8(out, static_cast<unsigned>(std::stoul(hex, nullptr, 16)));
                pos += 4;
                break;
            }
            default: Fail(file, line, std::string("an unknown escape \\") + e);
            }
        }
        if (pos < s.size() && s[pos] == '*') {
            size_t end = ++pos;
            while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
            if (end == pos || end - pos > 4) Fail(file, line, "a repeat needs a count");
            const int n = std::stoi(s.substr(pos, end - pos));
            pos = end;
            std::string once = out;
            out.clear();
            for (int i = 0; i < n; ++i) out += once;
        }
    } else {
        const size_t end = s.find_first_of(" \t", pos);
        out = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? s.size() : end;
    }
    return UnicodeString::FromUtf8(out);
}

void SkipBlanks(const std::string& s, size_t& pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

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
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) Fail(file, line, "a platform note needs \"PLATFORM: reason\"");
    std::string reason = rest.substr(colon + 1);
    reason.erase(0, reason.find_first_not_of(" \t"));
    if (reason.empty()) Fail(file, line, "a platform note needs its reason");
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
    const size_t arrow = s.find("=>");
    const std::string input = s.substr(0, arrow);
    size_t pos = 0;
    step.Input = Word(input, pos);
    SkipBlanks(input, pos);
    if (step.Input == "key") {
        step.Argument = Word(input, pos);
        const std::string times = Word(input, pos);
        if (!times.empty()) {
            if (times.size() < 2 || times[0] != 'x' || !std::all_of(times.begin() + 1, times.end(), ::isdigit) ||
                times.size() > 4)
                Fail(file, line, "a key repeats as xN");
            step.Repeat = std::stoi(times.substr(1));
        }
        if (step.Argument.empty()) Fail(file, line, "key needs a key");
    } else if (step.Input == "type" || step.Input == "commit" || step.Input == "paste" || step.Input == "clip") {
        if (pos >= input.size() || input[pos] != '"') Fail(file, line, step.Input + " needs a quoted text");
        step.Text = ReadValue(input, pos, file, line);
    } else if (step.Input == "wheel") {
        step.Argument = Word(input, pos);
        if (step.Argument != "up" && step.Argument != "down") Fail(file, line, "wheel goes up or down");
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
    if (!Word(input, pos).empty()) Fail(file, line, "more after the input than it takes");
    if (arrow == std::string::npos) return step;

    const std::string expect = s.substr(arrow + 2);
    pos = 0;
    while (true) {
        SkipBlanks(expect, pos);
        if (pos >= expect.size()) break;
        const size_t eq = expect.find('=', pos);
        if (eq == std::string::npos) Fail(file, line, "an expectation needs name=value");
        const std::string name = expect.substr(pos, eq - pos);
        const size_t colon = name.find(':');
        const std::string bare = colon == std::string::npos ? name : name.substr(colon + 1);
        if (!Known(kExpectNames, std::size(kExpectNames), bare)) Fail(file, line, "an unknown expectation \"" + name + "\"");
        if (colon != std::string::npos && !Known(kPlatforms, std::size(kPlatforms), name.substr(0, colon)))
            Fail(file, line, "an unknown platform in \"" + name + "\"");
        pos = eq + 1;
        step.Expect[name] = ReadValue(expect, pos, file, line);
    }
    return step;
}

std::string Show(const UnicodeString& s)
{
    std::string out = "\"";
    for (char16_t c : s.view()) {
        if (c == u'\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                out += buf;
            } else {
                AppendUtf8(out, c);  // lone surrogates do not occur in the table's texts
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    if (s.Length() > 40) return out.substr(0, 60) + "…\" (" + std::to_string(s.Length()) + " units)";
    return out + "\"";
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
        if (!s.empty() && s.back() == '\r') s.pop_back();
        size_t pos = 0;
        SkipBlanks(s, pos);
        if (pos >= s.size() || s[pos] == '#') continue;
        const bool indented = pos > 0;
        const std::string first = Word(s, pos);
        SkipBlanks(s, pos);
        if (!indented && first == "case") {
            TScenarioCase c;
            c.Name = s.substr(pos);
            c.File = file;
            c.Line = line;
            if (c.Name.empty()) Fail(file, line, "a case needs a name");
            for (const TScenarioCase& other : cases)
                if (ScenarioTestName(other) == ScenarioTestName(c)) Fail(file, line, "a second case named \"" + c.Name + "\"");
            cases.push_back(std::move(c));
        } else if (cases.empty()) {
            Fail(file, line, "a step before the first case");
        } else if (!indented && (first == "skip" || first == "differs")) {
            ReadPlatformNote(s.substr(pos), first == "skip" ? cases.back().Skip : cases.back().Differs, file, line);
        } else if (indented) {
            cases.back().Steps.push_back(ReadStep(s.substr(s.find_first_not_of(" \t")), file, line));
        } else {
            Fail(file, line, "a line that is no case, note or indented step");
        }
    }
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
    static const std::pair<const char*, TShiftFlag> modifiers[] = {{"Ctrl+", ssCtrl}, {"Shift+", ssShift}, {"Alt+", ssAlt}};
    TKeyInput key;
    std::string rest = chord;
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prefix, flag] : modifiers) {
            const std::string p = prefix;
            if (rest.rfind(p, 0) == 0) {
                key.Shift |= flag;
                rest.erase(0, p.size());
                more = true;
            }
        }
    }
    const auto it = keys.find(rest);
    if (it == keys.end()) throw std::runtime_error("a key the table does not know: " + chord);
    key.Key = it->second;
    return key;
}

std::string ScenarioTestName(const TScenarioCase& c)
{
    std::string name;
    bool upper = true;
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

void PrintTo(const TScenarioCase& c, std::ostream* os) { *os << c.File << ":" << c.Line << " " << c.Name; }

std::vector<std::string> RunScenario(const TScenarioCase& c, TScenarioDriver& driver)
{
    std::vector<std::string> failures;
    const std::string platform = driver.Platform();
    driver.Start();
    for (const TScenarioStep& step : c.Steps) {
        const std::string where = c.File + ":" + std::to_string(step.Line) + " (" + c.Name + "): ";
        for (int i = 0; i < step.Repeat; ++i) {
            if (step.Input == "key") driver.Key(step.Argument);
            else if (step.Input == "type") driver.Type(step.Text);
            else if (step.Input == "commit") driver.Commit(step.Text);
            else if (step.Input == "paste") {
                driver.Clip(step.Text);
                driver.Key("Ctrl+V");
            } else if (step.Input == "clip") driver.Clip(step.Text);
            else if (step.Input == "wheel") driver.Wheel(step.Argument == "up");
            else if (step.Input == "click") driver.Click(step.Argument);
            else if (step.Input == "choose") driver.Choose(std::stoi(step.Argument));
        }
        if (step.Expect.empty()) continue;
        // A platform's own expectation stands in for the common one.
        std::map<std::string, UnicodeString> expect;
        for (const auto& [name, value] : step.Expect)
            if (name.find(':') == std::string::npos) expect[name] = value;
        for (const auto& [name, value] : step.Expect)
            if (name.rfind(platform + ":", 0) == 0) expect[name.substr(platform.size() + 1)] = value;

        const TObserved seen = driver.Observe();
        const auto check = [&](const std::string& name, const auto& field, const UnicodeString& want,
                               auto&& show) {
            if (!field) {
                failures.push_back(where + "the harness cannot read " + name);
                return;
            }
            const UnicodeString got = show(*field);
            if (got != want) failures.push_back(where + name + " is " + Show(got) + ", expected " + Show(want));
        };
        const auto asText = [](const UnicodeString& v) { return v; };
        const auto asInt = [](int v) { return UnicodeString::FromUtf8(std::to_string(v)); };
        const auto asWord = [](const std::string& v) { return UnicodeString::FromUtf8(v); };
        for (const auto& [name, want] : expect) {
            if (name == "text") check(name, seen.Text, want, asText);
            else if (name == "index") check(name, seen.Index, want, asInt);
            else if (name == "highlight") check(name, seen.Highlight, want, asInt);
            else if (name == "focus") check(name, seen.Focus, want, asWord);
            else if (name == "kind") check(name, seen.Kind, want, asWord);
            else if (name == "list")
                check(name, seen.ListOpen, want, [](bool open) { return UnicodeString(open ? u"open" : u"closed"); });
            else if (name == "sel") {
                std::optional<UnicodeString> sel;
                if (seen.SelStart && seen.SelLength)
                    sel = UnicodeString::FromUtf8(std::to_string(*seen.SelStart) + "," + std::to_string(*seen.SelLength));
                check(name, sel, want, asText);
            } else if (name == "values") {
                std::optional<UnicodeString> values;
                if (seen.M && seen.D && seen.H) values = *seen.M + u"," + *seen.D + u"," + *seen.H;
                check(name, values, want, asText);
            } else if (name == "labels") {
                std::optional<UnicodeString> labels;
                if (seen.LabelD && seen.LabelH) labels = *seen.LabelD + u"," + *seen.LabelH;
                check(name, labels, want, asText);
            }
        }
        if (!failures.empty()) break;
    }
    driver.Finish();
    return failures;
}
