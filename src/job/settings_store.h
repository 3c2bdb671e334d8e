// The settings store: the two option records in the user's profile.
//
// Section PRIVATECONFIG holds DownloadOptions and section SYSCONFIG holds
// SystemOptions, one value per field, named like the field. Every setting
// is declared once below, by its name and the record field it fills; its
// default is the field's initial value in the record type, so a missing
// value gives exactly what a default-constructed record holds.
//
// Stored forms (see Profile): integers as decimal text; PROXY_NAME and
// USER_NAME as they are; USER_PASSWORD protected by SecretBox; DOWN_TYPES as
// one binary value of 40 bytes, the ten elements as 32-bit little-endian
// integers, element 0 first (hexadecimal text in the settings file).
// URL_PHRASE is never stored.
//
// Reading (readDownloadOptions):
//   - MODIFY_DEF (default 1) not 0: all ten CLEAR_ flags are 1 and their
//     stored values are not read; MODIFY_DEF 0: each CLEAR_ value is read,
//     default 1.
//   - DOWN_TYPES missing (or not hexadecimal): elements 0 and 1 are 1, the
//     rest 0. Present: its bytes are copied over ten zero elements, at most
//     40 bytes; a shorter value fills the leading bytes only.
//   - USER_PASSWORD: a protected value is opened with the SecretBox; a value
//     without the protected prefix is taken as the password itself; a value
//     that cannot be opened (its key file gone, not private any more after a
//     restore, damaged) gives an empty password, and the reader is told so
//     (StoredPassword::Unreadable) so that the user can be told.
// Writing stores every persisted field as it stands in memory, nothing
// validated or clamped, the CLEAR_ values whatever MODIFY_DEF holds, and the
// password never in the clear: a non-empty password in protected form (the
// stored value is kept when it already opens to that password); an empty
// password over a stored value that cannot be opened keeps that value
// unchanged, so it can be read again once its key is usable; a password
// that cannot be protected is not written at all, so the stored value stays.
//
// Start-up and exit: loadSettings() fills the OptionsStore from the profile,
// saveSettings() writes both records back and flushes the profile. The
// profile of a normal run is IniProfile(settingsFilePath()); the SecretBox
// is SecretBox::forCurrentUser().
#pragma once

#include "job/download_options.h"
#include "job/profile.h"
#include "job/secret_box.h"
#include "job/system_options.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace lumetta {

inline constexpr std::string_view DOWNLOAD_SECTION = "PRIVATECONFIG";
inline constexpr std::string_view SYSTEM_SECTION = "SYSCONFIG";

template <class Record> struct IntSetting {
    std::string_view name;
    int32_t Record::*field;
};

template <class Record> struct TextSetting {
    std::string_view name;
    std::string Record::*field;
};

// The settings of each section, in the order they are written.
inline constexpr std::array<IntSetting<DownloadOptions>, 8> DOWNLOAD_INT_SETTINGS{{
    {"ENABLE_LIMIT", &DownloadOptions::ENABLE_LIMIT},
    {"DOWN_MODE", &DownloadOptions::DOWN_MODE},
    {"DOWN_LAY", &DownloadOptions::DOWN_LAY},
    {"ENABLE_EDIT", &DownloadOptions::ENABLE_EDIT},
    {"MAX_TOTLE_SIZE", &DownloadOptions::MAX_TOTLE_SIZE},
    {"MAX_FILE_SIZE", &DownloadOptions::MAX_FILE_SIZE},
    {"MAX_FILE_NUM", &DownloadOptions::MAX_FILE_NUM},
    {"PROXY_ENABLE", &DownloadOptions::PROXY_ENABLE},
}};
inline constexpr std::array<TextSetting<DownloadOptions>, 2> DOWNLOAD_TEXT_SETTINGS{{
    {"PROXY_NAME", &DownloadOptions::PROXY_NAME},
    {"USER_NAME", &DownloadOptions::USER_NAME},
}};
inline constexpr TextSetting<DownloadOptions> PASSWORD_SETTING{"USER_PASSWORD",
                                                               &DownloadOptions::USER_PASSWORD};
inline constexpr IntSetting<DownloadOptions> MODIFY_DEF_SETTING{"MODIFY_DEF",
                                                                &DownloadOptions::MODIFY_DEF};
inline constexpr std::array<IntSetting<DownloadOptions>, 10> CLEAR_SETTINGS{{
    {"CLEAR_SCRIPT", &DownloadOptions::CLEAR_SCRIPT},
    {"CLEAR_NOSCRIPT", &DownloadOptions::CLEAR_NOSCRIPT},
    {"CLEAR_LOAD", &DownloadOptions::CLEAR_LOAD},
    {"CLEAR_UNLOAD", &DownloadOptions::CLEAR_UNLOAD},
    {"CLEAR_MOUSE_CLICK", &DownloadOptions::CLEAR_MOUSE_CLICK},
    {"CLEAR_MOUSE_ENTER", &DownloadOptions::CLEAR_MOUSE_ENTER},
    {"CLEAR_MOUSE_LEAVE", &DownloadOptions::CLEAR_MOUSE_LEAVE},
    {"CLEAR_MOUSE_OUT", &DownloadOptions::CLEAR_MOUSE_OUT},
    {"CLEAR_MOUSE_DOWN", &DownloadOptions::CLEAR_MOUSE_DOWN},
    {"CLEAR_MOUSE_OVER", &DownloadOptions::CLEAR_MOUSE_OVER},
}};
inline constexpr std::string_view DOWN_TYPES_NAME = "DOWN_TYPES";

inline constexpr std::array<IntSetting<SystemOptions>, 10> SYSTEM_SETTINGS{{
    {"DOWN_MODE", &SystemOptions::DOWN_MODE},
    {"THREAD_NUM", &SystemOptions::THREAD_NUM},
    {"RECORD_NUM", &SystemOptions::RECORD_NUM},
    {"CONNECT_TRY", &SystemOptions::CONNECT_TRY},
    {"CONNECT_WAIT_TIME", &SystemOptions::CONNECT_WAIT_TIME},
    {"APP_WORK_MODE", &SystemOptions::APP_WORK_MODE},
    {"MACHINE_SHUTDOWN", &SystemOptions::MACHINE_SHUTDOWN},
    {"USE_WARZARD", &SystemOptions::USE_WARZARD},
    {"ASK_BEFORE_CLOSE", &SystemOptions::ASK_BEFORE_CLOSE},
    {"FULL_TEXT_SEARCH", &SystemOptions::FULL_TEXT_SEARCH},
}};

// What reading found in USER_PASSWORD.
enum class StoredPassword {
    Readable,   // nothing stored, a plain value, or a protected value opened
    Unreadable, // a protected value that cannot be opened: loaded empty
};

// One record from or to a profile; no store involved. Writing does not
// flush. writeDownloadOptions returns false when the password could not be
// protected; the stored value then stays as it is.
DownloadOptions readDownloadOptions(const Profile& profile, const SecretBox& secrets,
                                    StoredPassword* password = nullptr);
bool writeDownloadOptions(Profile& profile, const SecretBox& secrets,
                          const DownloadOptions& options);
SystemOptions readSystemOptions(const Profile& profile);
void writeSystemOptions(Profile& profile, const SystemOptions& options);

// Start-up: OptionsStore::loadDownloadOptions, then loadSystemOptions.
// False when the stored password could not be read
// (OptionsStore::storedPasswordUnreadable); everything else is loaded all
// the same.
bool loadSettings(const Profile& profile, const SecretBox& secrets = SecretBox::forCurrentUser());

// Exit: OptionsStore::saveDownloadOptions, then saveSystemOptions, then
// profile.flush(). False when a record was not loaded (and so not written),
// the password could not be protected, or the flush failed; the caller may
// ignore it, nothing else is reported.
bool saveSettings(Profile& profile, const SecretBox& secrets = SecretBox::forCurrentUser());

} // namespace lumetta
