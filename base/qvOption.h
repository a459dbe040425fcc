#ifndef QV_OPTION_H
#define QV_OPTION_H

#include "base/qvDebug.h"

// Command-line options and setup files.
//
// A program describes its options as an array of qvOptionRec, each pointing
// at one of the program's variables. Values come from the records' default
// texts, then from a setup file, then from the command line, which always
// wins. The same table yields the usage text and the manual page.
//
// Threads: option handling belongs to the main thread, at the program's
// start. The current options object (the first one made), the setup-file
// name, the help text and the variables the table points at are
// process-wide and unguarded; other threads read the variables only after
// the main thread has finished with the options and started them.

// Kinds of option (low byte of qvOptionRec.type); the high byte holds flags
// of the GUI toolkit and is passed through unchanged.
#define QV_TYPE_BOOLEAN 1   // int, 0 or 1; "-x" flips it, "+x" leaves it
#define QV_TYPE_STRING 2    // char *, owned by the variable
#define QV_TYPE_INT 3       // int
#define QV_TYPE_SHORT 4     // short
#define QV_TYPE_LONG 5      // long
#define QV_TYPE_FLOAT 6     // float
#define QV_TYPE_DOUBLE 7    // double
#define QV_TYPE_CHAR 8      // char
#define QV_TYPE_STRING_A 9  // char buffer of at least 192 bytes
#define QV_TYPE_LONG2 10    // long

typedef struct {
    const char *flag;      // "-f"; a record without flag is left out of usage and manual
    const char *subflag;   // a second form ("-q" beside "-quiet"), or null
    const char *desc;      // description for usage and manual, or null
    const char *label;     // '|' items: setup-file key and placeholder, caption, ...
    int type;              // kind in the low byte, toolkit flags in the high byte
    void *value;           // the program's variable, or null
    const char *def_value; // default: '|' alternatives, '@' marks the default
} qvOptionRec;

// A program's own judgement of the values its setup files give, beyond
// what an option's kind can store (a number's range, say): 1 when the option
// takes the text (the whole value as written); 0 when it does not, with what
// it takes written into `accepted` for the message (at most `size` bytes
// with the end, "from 0.01 to 100"), or left empty. Called for every value a
// setup-file line gives an option that has a variable, texts its kind cannot
// store among them (a key without a value gives none).
typedef int (*qvOptionJudgeFunc)(const qvOptionRec *option, const char *text, char *accepted, int size);

// Where the values of setup files came from; private to the reader.
struct _qvSetupOrigins;

typedef struct _qvOptions {
    char *progname;             // base name of argument 0
    int section;                // manual section, 1 at start
    int num_option;
    qvOptionRec *option;
    int option_alloc_flag;      // 1 when option is a private copy
    int num_file;               // declared file arguments
    const char *const *file_label;
    char **files;               // collected file arguments (array owned, texts the caller's)
    int *given_flag;            // 1 for every option named on the command line
    int arg_index;              // next argument to process
    int num_given_file;
    int file_index;             // cursor of qvGetFile
    int ignore_unknown_option;  // 1: unknown "-" arguments are skipped
    int files_capacity;         // entries allocated in files
    qvOptionJudgeFunc judge;    // set with qvSetOptionJudge, or null
    struct _qvSetupOrigins *origins; // owned; see qvGetOptionSetupLine
} *qvOptions;

// Makes the options object for a program: sets every variable from its
// default text, notes which options the command line names, makes the
// object current (the first time; it is then freed with its string values
// at exit) and reads the setup file named with qvSetSetup. The program then
// calls qvGetOptionsValue. Never returns null.
qvOptions _qvGetOptions(int argc, const char *const *argv, int num_option, qvOptionRec *option,
                        int num_file, const char *const *file_label);

// Objects over the caller's table, or over a private copy of its records
// (texts and variables shared); xqvInitOptions also applies the defaults.
qvOptions xqvAllocOptions(int num_option, qvOptionRec *option);
qvOptions xqvCopyOptions(int num_option, qvOptionRec *option);
qvOptions xqvInitOptions(int num_option, qvOptionRec *option);
void initOptions(qvOptions options);

// Frees the object, its private record array and the files array. The
// collected file-name texts stay allocated, every one of them: they belong
// to the caller, who frees them (_xqvFree) when done, whether qvGetFile
// handed them out or the caller took them from `files` (the first
// num_given_file entries); qvGetFile results stay valid after the object
// is gone. A program that may end before it takes its files frees the
// names left itself (qvFreeUntakenFiles). The Ex form with a non-zero flag
// first frees the texts of string variables and sets them to null.
void qvFreeOptions(qvOptions options);
void qvFreeOptionsEx(qvOptions options, int flag);
void qvFreeOptionsAndValues(qvOptions options);

int qvGetNumOptions(qvOptions options);
qvOptionRec *qvGetOptionTable(qvOptions options);
void qvIgnoreUnknownOption(qvOptions options, int flag);
void qvSetManualSection(qvOptions options, int section);

// Processes every remaining argument, or the one at arg_index (returned; null
// when none is left). An option without its value prints the usage and ends
// the process with status 1; an unknown "-" argument is reported through
// qvOptionError; other arguments are collected as absolute file names ("-"
// unchanged).
void qvGetOptionsValue(int argc, const char *const *argv, qvOptions options);
const char *qvGetOptionValue(int argc, const char *const *argv, qvOptions options);
// Applies option arguments from index 0, skipping everything else, without
// collecting files and without exits.
void qvSetOptionsFromArgs(int argc, const char *const *argv, qvOptions options);

// Index of the option an argument names, or -1. "+x" names a plain boolean
// "-x".
int flagEq(qvOptions options, const char *arg);

// The words a switch (a boolean) takes, in any case: true, t, yes, on and 1
// mean on; false, f, no, off and 0 mean off. Every reader of a switch's text
// (command line, setup files, the GUI toolkit's defaults and panels) judges
// it by this rule. Answers 1 with *on set to 1 or 0 for a switch word; 0
// for any other text or a null argument, *on untouched.
int qvParseSwitchWord(const char *text, int *on);
// The switch words as a refusal lists them.
#define QV_SWITCH_WORDS_TEXT "true, t, yes, on, 1, false, f, no, off or 0, in any case"

// Stores a value text into an option's variable. Returns 1 when a value was
// taken, 0 for a boolean, -1 when nothing could be taken (null or empty
// text, unknown kind, a text too long for a buffer variable, a boolean text
// that is none of the switch words). With init_flag 1 (defaults) an
// earlier string value is not freed.
int convertOptionValue(qvOptionRec *option, const char *value, int init_flag);
int qvConvertOptionValue(qvOptionRec *option, const char *value);

// The value of a text that an option of a number kind stores as written:
// the whole text a number (in base 10 for whole kinds) that fits the kind.
// Answers 1 with the value in *value; 0 for any other text, a kind that is
// no number, or null arguments.
int qvParseOptionNumber(const qvOptionRec *option, const char *text, double *value);

// "Not enough files." or "Too many files." through qvOptionError.
void qvCheckNumFile(qvOptions options);
// The next collected file argument, or null. The text is the caller's (see
// qvFreeOptions).
const char *qvGetFile(qvOptions options);
// The caller's release of the collected names qvGetFile has not handed out,
// for a program that ends before it takes them or never takes them (as an
// exit callback registered after _qvGetOptions, which runs before the
// object's own): frees them and empties their entries in `files`, so that
// qvGetFile hands out no more. The names handed out stay the caller's.
// Null is allowed.
void qvFreeUntakenFiles(qvOptions options);

// Prints "progname: message" and the usage, and ends with status 1.
void qvOptionError(const char *format, ...) QV_PRINTF_LIKE(1, 2);

// Setup files: one line per labelled option, its key (label item 0), a blank
// and the value. A bare file name given to qvSetSetup is placed in the
// application directory. The setup file set here is written by qvExit on
// status 0.
//
// qvReadSetup answers 0, silently, when the file does not exist or cannot be
// opened (a program's own setup file before its first save; a program that
// reads a file the user named checks that it opens first). Of a file it
// reads, it warns about every line whose key no option has ("file:line:
// unknown key KEY; the line is ignored") and every value its option does
// not take ("file:line: wrong value for KEY: TEXT (what it takes)": a
// number that is not all number or does not fit, a boolean text other than
// the switch words, a text too long for a buffer variable, a value the
// options' judge refuses), which leaves the option as it was; the warnings
// begin with the current program's name. A key without a value leaves its
// option as it was, silently. It answers 1 when every value was taken (or
// left out) and -1 after a wrong value. Options the command line named
// keep their values.
void qvSetSetup(const char *filename);
int qvReadSetup(const char *filename, qvOptions options);
// The judge that qvReadSetup asks about every value (null: none).
void qvSetOptionJudge(qvOptions options, qvOptionJudgeFunc judge);
// The line (from 1) of the setup file that qvReadSetup last stored the
// option's value from, with *file (when file is not null) set to that file
// as the reader's messages name it, a text the object owns; 0 with *file
// null when no setup file gave the option a value, or for a null object or
// an index outside the table.
long qvGetOptionSetupLine(qvOptions options, int index, const char **file);
int qvWriteSetup(const char *filename, qvOptions options);
int qvWriteCurrentSetup(void);
int qvEqSetupFileName(const char *filename);

// The value's text ("True"/"False", numbers, floats without trailing zeros
// but with one decimal, the string). 0 without a variable or for an unknown
// kind.
int qvGetOptionValueString(const qvOptionRec *option, char *buf, int size);
// New copies of one '|' alternative of a default text (index < 0: the one
// marked '@', else the first) and of one '|' item of a label; null when
// there is none.
char *xqvCutOptionValue(const char *text, int index);
char *xqvGetOptionLabel(const qvOptionRec *option, int index);
int qvEqOptionType(int type, int mask);

// The help text printed with the usage when the help flag is set by the
// command line.
int qvSetHelpMessage(int *help_flag, const char *format, ...) QV_PRINTF_LIKE(2, 3);
const char *qvGetHelpMessage(void);

// A pointer kept for the GUI toolkit.
void qvSetApplicationInstance(void *instance);
void *qvGetApplicationInstance(void);

#endif
