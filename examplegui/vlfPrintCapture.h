#ifndef GENERATEVLF_VLF_PRINT_CAPTURE_H
#define GENERATEVLF_VLF_PRINT_CAPTURE_H

// The lines the library prints on one thread while a capture lives (the
// reader's and the engine API's reasons for refusing an input), kept so the
// window can show them: a desktop user never sees the standard error stream.
#include <string>

class VlfPrintCapture {
public:
    // Starts collecting on the calling thread, one capture at a time. Each
    // capture installs the program's print function for the process, and
    // it stays after the capture: it hands every text on to the library's
    // error stream, as the library writes it without one.
    VlfPrintCapture();
    ~VlfPrintCapture();
    VlfPrintCapture(const VlfPrintCapture &) = delete;
    VlfPrintCapture &operator=(const VlfPrintCapture &) = delete;

    // What was printed on this thread, in order, without the last line end.
    std::string text() const;

private:
    static void print(const char *text);
    static thread_local VlfPrintCapture *current_;
    std::string printed_;
};

#endif
