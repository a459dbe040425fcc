/*
 * Stands in for the common dialogs without showing or waiting for anything. A request is copied
 * into dialogs_ before an answer is sought, so cancelled and unanswered ones are on record too.
 * The answer is then written through the request's optional pointers, and its text is returned.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window/headless.h"

// The headless common dialogs: every request is recorded and answered by
// the next scripted answer.
namespace qv::window {

void HeadlessBackend::scriptDialog(const HeadlessDialogAnswer &answer)
{
    dialogAnswers_.push_back(answer);
}

char *HeadlessBackend::runDialog(const qvWinDialogRequest &request)
{
    HeadlessDialog shown{request.type,
                         request.title != nullptr ? request.title : "",
                         request.initial != nullptr ? request.initial : "",
                         request.initialName != nullptr ? request.initialName : "",
                         request.filters != nullptr ? request.filters : "",
                         request.filterIndex,
                         request.color,
                         {},
                         {}};
    // The caller's array must hold at least 16 colours.
    if (request.customColors != nullptr) shown.customColors.assign(request.customColors, request.customColors + 16);
    if (request.font != nullptr) shown.font = *request.font;
    dialogs_.push_back(shown);
    if (dialogAnswers_.empty()) {
        fail("a common dialog waits for an answer, and none is scripted");
        return nullptr;
    }
    // Copied, because pop_front destroys the queued answer.
    const HeadlessDialogAnswer answer = dialogAnswers_.front();
    dialogAnswers_.pop_front();
    // Cancelling uses up its answer and leaves the caller's filter, colours and font untouched.
    if (answer.cancel) return nullptr;
    if (request.chosenFilter != nullptr) *request.chosenFilter = answer.filter >= 0 ? answer.filter : request.filterIndex;
    if (request.customColors != nullptr && answer.customColor0 != 0xFFFFFFFF) request.customColors[0] = answer.customColor0;
    if (request.font != nullptr) {
        // A face name too long for the buffer is cut and still terminated.
        snprintf(request.font->face, sizeof request.font->face, "%s", answer.text.c_str());
        if (answer.fontHeight > 0) request.font->height = answer.fontHeight;
    }
    // Allocated with malloc, so it must be released with free; the extra byte holds the
    // terminator.
    char *text = static_cast<char *>(malloc(answer.text.size() + 1));
    if (text != nullptr) memcpy(text, answer.text.c_str(), answer.text.size() + 1);
    return text;
}

} // namespace qv::window
