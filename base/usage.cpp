#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/optionText.h"
#include "base/qvBase.h"
#include "base/qvFile.h"

namespace {

int usageLabelWidth = 32;

bool isKind(const qvOptionRec &option, int kind) { return (option.type & 0xff) == kind; }

bool opensBracket(char c) { return c == '<' || c == '[' || c == '{'; }

// "<name>" as troff: the brackets upright, the name in italics.
std::string italicInBrackets(const std::string &text)
{
    const std::string inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    return std::string(1, text.front()) + "\\fI" + inner + "\\fR" + text.back();
}

// A flag as troff: every '-' escaped.
std::string manualFlag(const char *flag)
{
    std::string text;
    for (const char *p = flag; *p != '\0'; ++p) {
        if (*p == '-') text += '\\';
        text += *p;
    }
    return text;
}

void printOptionLines(qvOptions options)
{
    for (int i = 0; i < options->num_option; ++i) qvPrintOptionUsage(&options->option[i]);
}

void printHelpLine(const std::string &text)
{
    FILE *out = qvGetStdout();
    qvOptions options = qv::currentOptions();
    if (options == nullptr) {
        fprintf(out, "%s\n", text.c_str());
        return;
    }
    const std::string name =
        options->progname != nullptr ? qv::formatText("%s (%d)", options->progname, options->section) : "";
    fprintf(out, "%-24s- %s\n", name.c_str(), text.c_str());
}

void printOptionManual(const qvOptionRec &option, FILE *out)
{
    if (option.flag == nullptr || option.desc == nullptr) return;
    const std::string key = qv::optionKey(option);
    // Written in two pieces: "??>" would read as a trigraph.
    const std::string placeholder = key.empty() ? "<??" "?>" : key;
    fprintf(out, "\\fB%s\\fR", manualFlag(option.flag).c_str());
    if (option.subflag != nullptr) fprintf(out, ", \\fB%s\\fR", manualFlag(option.subflag).c_str());
    if (isKind(option, QV_TYPE_BOOLEAN)) {
        if (!key.empty()) {
            if (option.value != nullptr) {
                fprintf(out, " (\\fI%s\\fR[%s])", placeholder.c_str(),
                        *static_cast<const int *>(option.value) != 0 ? "True" : "False");
            } else {
                fprintf(out, " (\\fI%s\\fR)", placeholder.c_str());
            }
        }
    } else if (option.value != nullptr && option.def_value != nullptr) {
        std::string value;
        qv::optionValueText(option, value);
        if (!value.empty()) {
            fprintf(out, " \\fI%s\\fR[%s]", placeholder.c_str(), value.c_str());
        } else {
            fprintf(out, " \\fI%s\\fR", placeholder.c_str());
        }
    } else if (opensBracket(placeholder.front())) {
        fprintf(out, " %s", italicInBrackets(placeholder).c_str());
    } else {
        fprintf(out, " \\fI%s\\fR", placeholder.c_str());
    }
    fprintf(out, "\n%s\n", option.desc);
}

} // namespace

void qvSetUsageLabelWidth(int width)
{
    usageLabelWidth = width;
}

void qvPrintUsageHeader(void)
{
    qvOptions options = qv::currentOptions();
    if (options == nullptr || options->progname == nullptr) return;
    qvDebug(40, "qvPrintUsageHeader", "num_file = %d, num_option = %d\n", options->num_file,
            options->num_option);
    std::string files;
    for (int i = 0; i < options->num_file && options->file_label != nullptr; ++i) {
        files += ' ';
        if (options->file_label[i] != nullptr) files += options->file_label[i];
    }
    FILE *out = qvGetStdout();
    if (options->num_option > 0) {
        fprintf(out, "usage: %s [options...]%s\n", options->progname, files.c_str());
        fputs("options:\n", out);
    } else {
        fprintf(out, "usage: %s%s\n", options->progname, files.c_str());
    }
}

void printOptionUsage(const qvOptionRec *option, int width)
{
    if (option == nullptr || option->flag == nullptr || option->desc == nullptr) return;
    const std::string key = qv::optionKey(*option);
    const std::string placeholder = key.empty() ? "???" : key;
    std::string left = option->flag;
    if (option->subflag != nullptr) left = left + ' ' + option->subflag;
    if (isKind(*option, QV_TYPE_BOOLEAN)) {
        if (!key.empty()) {
            if (option->value != nullptr) {
                left += qv::formatText("  (%s[%s])", placeholder.c_str(),
                                       *static_cast<const int *>(option->value) != 0 ? "True" : "False");
            } else {
                left += qv::formatText("  (%s)", placeholder.c_str());
            }
        }
    } else {
        std::string value;
        if (option->value != nullptr && option->def_value != nullptr) qv::optionValueText(*option, value);
        left += ' ' + placeholder;
        if (!value.empty()) left += '[' + value + ']';
    }
    fprintf(qvGetStdout(), "    %-*s: %s\n", width, left.c_str(), option->desc);
}

void qvPrintOptionUsage(const qvOptionRec *option)
{
    printOptionUsage(option, usageLabelWidth);
}

int qvPrintOptionsUsage(qvOptions options)
{
    if (options == nullptr) return 0;
    printOptionLines(options);
    return 1;
}

void qvUsage(void)
{
    if (qvOptions options = qv::currentOptions()) {
        qvPrintUsageHeader();
        printOptionLines(options);
        fputs("\n", qvGetStdout());
    }
    qvExit(1);
}

void qvPrintOptionsAndExit(void)
{
    if (qvOptions options = qv::currentOptions()) {
        printOptionLines(options);
        fputs("\n", qvGetStdout());
    }
    qvExit(1);
}

void qvPrintHelp(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = qv::vformatText(format, args);
    va_end(args);
    printHelpLine(text);
}

void qvPrintHelpAndUsage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = qv::vformatText(format, args);
    va_end(args);
    printHelpLine(text);
    qvUsage();
}

void qvPrintManual(qvOptions options, const char *description, const char *author)
{
    if (options == nullptr) {
        qvExit(0);
        return;
    }
    std::string name = options->progname != nullptr ? options->progname : "a.out";
    if (qvEqSuffix(name.c_str(), ".exe")) name.resize(name.rfind('.'));
    std::string title = name;
    for (char &c : title) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

    std::string files;
    for (int i = 0; i < options->num_file && options->file_label != nullptr; ++i) {
        const std::string label = options->file_label[i] != nullptr ? options->file_label[i] : "";
        if (!label.empty() && opensBracket(label.front())) {
            files += ' ' + italicInBrackets(label);
        } else {
            files += " <\\fI" + label + "\\fR>";
        }
    }

    FILE *out = stdout;
    fprintf(out, ".TH %s %d\n", title.c_str(), options->section);
    fputs(".SH NAME\n", out);
    fprintf(out, "%s \\- ", name.c_str());
    if (!qv::helpText().empty()) {
        fprintf(out, "%s\n", qv::helpText().c_str());
    } else {
        fprintf(out, "execute %s\n", title.c_str());
    }
    fputs(".SH SYNOPSIS\n", out);
    fprintf(out, ".B %s\n", name.c_str());
    if (options->num_option > 0) fputs("[\\fIoptions\\fR...]", out);
    fprintf(out, "%s\n", files.c_str());
    if (description != nullptr && description[0] != '\0') {
        fputs(".SH DESCRIPTION\n", out);
        fprintf(out, "%s\n", description);
    }
    if (options->num_option > 0) {
        fputs(".SH OPTIONS\n", out);
        for (int i = 0; i < options->num_option; ++i) {
            fputs(".TP\n", out);
            printOptionManual(options->option[i], out);
        }
    }
    if (author != nullptr && author[0] != '\0') {
        fputs(".SH AUTHOR\n", out);
        fprintf(out, "%s\n", author);
    }
    fflush(out);
    qvExit(0);
}
