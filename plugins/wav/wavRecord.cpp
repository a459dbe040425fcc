/*
 * Builds the part of the record that does not depend on reading or writing, and tests file names
 * by suffix. The caller fills the remaining slots in the returned copy.
 */
#include "plugins/wav/wavRecord.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

namespace qv::wav {

namespace {

// The null ends the list.
const char *const fileTypes[] = {"wav", nullptr};
const char *const fileDescriptions[] = {"RIFF/WAVE audio"};
const char *const fileFilters[] = {"*.wav"};

int setFileType(void *, int index)
{
    return index == 0 ? 1 : 0;
}

int getFileType(void *)
{
    return 0;
}

} // namespace

qvIoPluginRec sharedRecord(const char *type)
{
    // Starts all zero, so a slot that no one fills stays null.
    qvIoPluginRec rec{};
    rec.head.type = type;
    rec.head.name = "wav";
    rec.head.version = 1000;
    rec.device_type = QV_IO_DEVICE_FILE;
    rec.file_type_list = fileTypes;
    rec.file_desc_list = fileDescriptions;
    rec.file_filter_list = fileFilters;
    rec.set_file_type = setFileType;
    rec.get_file_type = getFileType;
    rec.song_info_mask = QV_SONG_TRACK | QV_SONG_TITLE | QV_SONG_ARTIST | QV_SONG_ALBUM | QV_SONG_GENRE |
                         QV_SONG_RELEASE | QV_SONG_COPYRIGHT | QV_SONG_ENGINEER | QV_SONG_SOFTWARE |
                         QV_SONG_SUBJECT | QV_SONG_COMMENT;
    return rec;
}

bool hasWavSuffix(const char *filename)
{
    const size_t length = strlen(filename);
    for (const char *suffix : {".wav", ".wave"}) {
        const size_t n = strlen(suffix);
        // The length test keeps the pointer inside short names; "take.WAVE" fails on ".wav" and
        // matches ".wave".
        if (length >= n && strcasecmp(filename + length - n, suffix) == 0) return true;
    }
    return false;
}

} // namespace qv::wav
