// SecretBox: keeps a secret (the proxy password) out of the settings file in
// the clear.
//
// A secret is encrypted with libsodium's secretbox (XSalsa20-Poly1305) under
// a random key of the current user, with a fresh random nonce for every
// value. The stored form is PROTECTED_PREFIX followed by the standard base64
// of nonce ‖ ciphertext. There is no built-in key: the key lives in a key
// file that only its owner can read, created on the first protect().
//
// The key file holds the 32 key bytes and nothing else. It is used only when
// it is a regular file (a symbolic link is never followed), owned by the
// current user, of mode 0600 or stricter and exactly 32 bytes long; anything
// else makes protect() and reveal() fail, and the file is left alone. A new
// key file is written completely under a temporary name (created with O_EXCL,
// mode 0600) and then linked into place, so no reader ever sees a partial
// key and two processes creating it at once end up with the same key.
//
// Neither class member logs or prints a secret. Safe to use from several
// threads at once (every call reads the key file itself).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

inline constexpr std::string_view PROTECTED_PREFIX = "lumetta-secretbox-v1:";

class SecretBox {
public:
    // The current user's key file: applicationDataFolder() + "/secret.key",
    // looked up when this is called.
    static SecretBox forCurrentUser();

    explicit SecretBox(std::string keyFilePath);

    // The stored form of `secret`. Creates the key file (and its folder,
    // owner-only) when there is none. Nothing when no key can be had: the
    // caller must then not store the secret at all.
    std::optional<std::string> protect(std::string_view secret) const;

    // The secret that a stored value holds. A value without PROTECTED_PREFIX
    // is the secret itself (stored before it was protected). Nothing when a
    // protected value cannot be opened: no usable key file, a damaged value,
    // or a value protected under another key. Never creates the key file.
    std::optional<std::string> reveal(std::string_view stored) const;

    static bool isProtected(std::string_view stored);

    const std::string& keyFilePath() const { return keyFilePath_; }

private:
    std::string keyFilePath_;
};

} // namespace lumetta
