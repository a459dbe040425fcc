#ifndef GENERATEVLF_VLF_TEXTS_H
#define GENERATEVLF_VLF_TEXTS_H

// The texts the generator shows. Each English text is its own key in the
// toolkit's string table (qvGetString); the Japanese table translates them.
#define VLF_TEXT_ENGINE_ERROR "VELMORIN engine error."
#define VLF_TEXT_CANNOT_OPEN "Cannot open file: %s"
#define VLF_TEXT_CANCELED "Analysis was canceled."
#define VLF_TEXT_ALL_FINISHED "All analysis has finished."
#define VLF_TEXT_SAVE_FAILED "Saving as an VLF file failed."
#define VLF_TEXT_NOT_SUPPORTED "This file is not supported:\n%s"
#define VLF_TEXT_OVERWRITE_QUESTION "VLF file already exists for this file:\n%s\nOverwrite this file?"
#define VLF_TEXT_AGAIN_QUESTION "All files have been analyzed already. \nDo analysis again?"
#define VLF_TEXT_RESET_QUESTION "All VELMORIN settings will be initialized.\nContinue?"
#define VLF_TEXT_FAST_UNSUPPORTED "Fast mode is not supported under this environment."
#define VLF_TEXT_NON_FAST_UNSUPPORTED "Non-fast mode is not supported under this environment."
#define VLF_TEXT_FILE_MENU "&File"
#define VLF_TEXT_ADD_FILE "&Add File"
#define VLF_TEXT_DELETE_FILE "&Delete File"
#define VLF_TEXT_RESET_SETTINGS "&Reset VELMORIN settings"
#define VLF_TEXT_EXIT "E&xit"
#define VLF_TEXT_CANCELED_TITLE "Canceled"
#define VLF_TEXT_FINISHED_TITLE "Finished"
#define VLF_TEXT_OVERWRITE_TITLE "Overwrite"
#define VLF_TEXT_ANALYSIS "Analysis"
#define VLF_TEXT_FILE_TAB "File"
#define VLF_TEXT_BASIC_TAB "Basic"
#define VLF_TEXT_SOURCE_TAB "Source"
#define VLF_TEXT_SPECGRAM_TAB "Spectrogram"
#define VLF_TEXT_BENCH_TAB "Benchmark"
#define VLF_TEXT_F0 "F0"
#define VLF_TEXT_APERIODICITY "Aperiodicity"
#define VLF_TEXT_TOTAL "Total"
#define VLF_TEXT_EXECUTE_COUNT "Execute Count"
#define VLF_TEXT_WRITE_RESULT "Write Result to File"
#define VLF_TEXT_TOTAL_CHANNELS "Result for Total Channels"
#define VLF_TEXT_RESULT_DIRECTORY "Result Output Directory"
#define VLF_TEXT_CPO_RANGE "Channels/Octave Range"
#define VLF_TEXT_BENCH_WRITTEN "Benchmark result has been written to file\"%s\"."
#define VLF_TEXT_OUTPUT_DIRECTORY "Output Directory"
#define VLF_TEXT_INVALID_PARAMETER "The parameter value of \"%s\" is invalid."
// Two inputs whose parameter files would have one name.
#define VLF_TEXT_SAME_OUTPUT "These files would be saved as the same VLF file:\n%s\n%s"
// The title of the add-file chooser.
#define VLF_TEXT_ADD_FILE_TITLE "Add File"

// Texts outside the table.
#define VLF_TEXT_WINDOW_TITLE "Generate VLF Files"
#define VLF_TEXT_INIT_FAILED "VELMORIN initialization failed."
#define VLF_TEXT_NO_POST_EVENT "Posting event is not supported on this environment."
#define VLF_TEXT_CANNOT_WRITE "Cannot open file to write: %s"
#define VLF_TEXT_PERMISSION_QUESTION \
    "Permission to record audio is required.\nFile dialog requires permission to access external directories.\nProceed?"
#define VLF_TEXT_PERMISSION_REFUSED "Permission to record audio is required.\nQuit application."

#include "toolkit/core/qvLanguage.h"

// The Japanese table, Shift_JIS, for the locale it is registered for.
#define VLF_JAPANESE_LOCALE "ja_JP.SJIS"
extern const qvStringTableRec vlfJapaneseStringTable[];
// Registers the table (before the application object builds the string table).
void vlfRegisterStringTable(void);

#endif
