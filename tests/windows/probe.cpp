#include "tests/windows/probe.h"

#include "tests/support/child_process.h"
#include "tests/windows/wine.h"

#include <sstream>

namespace windows {

namespace {

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

std::optional<ProbeLine> parse(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    if (fields.empty() || fields.front().empty() || fields.front().find('=') != std::string::npos)
        return std::nullopt;
    ProbeLine parsed{fields.front(), {}};
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::size_t equals = fields[i].find('=');
        if (equals == std::string::npos)
            return std::nullopt;  // not one of the probe's lines
        parsed.values[fields[i].substr(0, equals)] = unescaped(fields[i].substr(equals + 1));
    }
    return parsed;
}

}  // namespace

std::string ProbeLine::operator[](const std::string& key) const
{
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

long long ProbeLine::number(const std::string& key) const
{
    const std::string value = (*this)[key];
    return value.empty() ? -1 : std::stoll(value, nullptr, 0);
}

std::optional<std::vector<ProbeLine>> runProbe(const std::vector<std::string>& arguments)
{
    const testing_support::CommandResult result =
        testing_support::runCommand(wineCommand(probeProgram(), arguments), std::chrono::seconds(60));
    if (result.exitCode != 0)
        return std::nullopt;
    std::vector<ProbeLine> lines;
    std::stringstream stream(result.output);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (std::optional<ProbeLine> parsed = parse(line))
            lines.push_back(*parsed);
    }
    return lines;
}

const ProbeLine* WindowReport::control(const std::string& windowClass, const std::string& text) const
{
    for (const ProbeLine& line : controls) {
        if (line["class"] == windowClass && (text.empty() || line["text"] == text))
            return &line;
    }
    return nullptr;
}

std::optional<WindowReport> probeWindow(const std::string& title)
{
    const std::optional<std::vector<ProbeLine>> lines = runProbe({"window", title});
    if (!lines)
        return std::nullopt;
    WindowReport report;
    for (const ProbeLine& line : *lines) {
        if (line.kind == "window")
            report.window = line;
        else if (line.kind == "control")
            report.controls.push_back(line);
        else if (line.kind == "focus")
            report.focus = line;
    }
    if (report.window.kind.empty())
        return std::nullopt;
    return report;
}

std::string BoxReport::message() const
{
    // The message box's text is the static part with the text's own id.
    for (const ProbeLine& part : parts) {
        if (part["class"] == "Static" && part.number("id") == 0xFFFF)
            return part["text"];
    }
    return {};
}

std::vector<std::string> BoxReport::buttons() const
{
    std::vector<std::string> found;
    for (const ProbeLine& part : parts) {
        if (part["class"] == "Button" && part["visible"] == "1")
            found.push_back(part["text"]);
    }
    return found;
}

std::optional<BoxReport> probeBox(const std::string& title)
{
    const std::optional<std::vector<ProbeLine>> lines = runProbe({"box", title});
    if (!lines)
        return std::nullopt;
    BoxReport report;
    for (const ProbeLine& line : *lines) {
        if (line.kind == "box")
            report.box = line;
        else if (line.kind == "part" || line.kind == "icon")
            report.parts.push_back(line);
    }
    if (report.box.kind.empty())
        return std::nullopt;
    for (const ProbeLine& font : probeFonts(title)) {
        if (font["window"] == title && !font["icon"].empty())
            report.icon = font["icon"];
    }
    return report;
}

namespace {

std::optional<ProbeLine> probeLine(const std::string& command)
{
    if (const std::optional<std::vector<ProbeLine>> lines = runProbe({command})) {
        for (const ProbeLine& line : *lines) {
            if (line.kind == command)
                return line;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProbeLine> probeClipboard()
{
    return probeLine("clipboard");
}

std::optional<std::string> probePaste()
{
    if (const std::optional<ProbeLine> line = probeLine("paste"))
        return (*line)["text"];
    return std::nullopt;
}

std::vector<std::uint32_t> probeMainIcon(const std::string& program, int size)
{
    std::vector<std::uint32_t> argb;
    const std::optional<std::vector<ProbeLine>> lines =
        runProbe({"mainicon", windowsPath(program), std::to_string(size)});
    if (!lines)
        return argb;
    for (const ProbeLine& line : *lines) {
        if (line.kind != "mainicon")
            continue;
        const std::string hex = line["argb"];
        for (std::size_t at = 0; at + 8 <= hex.size(); at += 8)
            argb.push_back(static_cast<std::uint32_t>(std::stoul(hex.substr(at, 8), nullptr, 16)));
    }
    return argb;
}

std::vector<ProbeLine> probeFonts(const std::string& title)
{
    std::vector<ProbeLine> fonts;
    if (const std::optional<std::vector<ProbeLine>> lines = runProbe({"fonts", title})) {
        for (const ProbeLine& line : *lines) {
            if (line.kind == "font")
                fonts.push_back(line);
        }
    }
    return fonts;
}

}  // namespace windows
