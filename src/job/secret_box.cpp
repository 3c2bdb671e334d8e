#include "job/secret_box.h"

#include "job/path_parts.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetta {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class KeyRead { Loaded, Missing, Unusable };

KeyRead readKeyFile(const std::string& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
    }
    KeyRead result = KeyRead::Unusable;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(key.size())) {
        std::size_t done = 0;
        while (done < key.size()) {
            const ssize_t n = ::read(fd, key.data() + done, key.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        result = done == key.size() ? KeyRead::Loaded : KeyRead::Unusable;
    }
    ::close(fd);
    return result;
}

// Writes a new random key under a temporary name and links it into place.
// When another process linked its key first, that key is the one loaded.
bool createKeyFile(const std::string& path, Key& key) {
    if (!ensurePrivateFolder(containingFolder(path))) {
        return false;
    }
    crypto_secretbox_keygen(key.data());
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", randombytes_random(), randombytes_random());
    const std::string temp = path + ".new-" + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const bool linked = ok && ::link(temp.c_str(), path.c_str()) == 0;
    const bool lostRace = ok && !linked && errno == EEXIST;
    ::unlink(temp.c_str());
    if (linked) {
        return true;
    }
    return lostRace && readKeyFile(path, key) == KeyRead::Loaded;
}

} // namespace

SecretBox SecretBox::forCurrentUser() {
    return SecretBox(applicationDataFolder() + "/secret.key");
}

SecretBox::SecretBox(std::string keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

bool SecretBox::isProtected(std::string_view stored) {
    return stored.starts_with(PROTECTED_PREFIX);
}

std::optional<std::string> SecretBox::protect(std::string_view secret) const {
    if (!sodiumReady()) {
        return std::nullopt;
    }
    KeyHolder key;
    const KeyRead read = readKeyFile(keyFilePath_, key.bytes);
    if (read == KeyRead::Unusable ||
        (read == KeyRead::Missing && !createKeyFile(keyFilePath_, key.bytes))) {
        return std::nullopt;
    }
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      secret.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    // A valid pointer even for an empty secret.
    static const unsigned char nothing = 0;
    const unsigned char* message =
        secret.empty() ? &nothing : reinterpret_cast<const unsigned char*>(secret.data());
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, message, secret.size(), nonce,
                          key.bytes.data());
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), variant);
    text.resize(text.size() - 1); // the terminating NUL
    return std::string(PROTECTED_PREFIX) + text;
}

std::optional<std::string> SecretBox::reveal(std::string_view stored) const {
    if (!isProtected(stored)) {
        return std::string(stored);
    }
    if (!sodiumReady()) {
        return std::nullopt;
    }
    stored.remove_prefix(PROTECTED_PREFIX.size());
    std::vector<unsigned char> sealed(stored.size());
    std::size_t sealedSize = 0;
    const char* end = nullptr;
    if (sodium_base642bin(sealed.data(), sealed.size(), stored.data(), stored.size(), nullptr,
                          &sealedSize, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != stored.data() + stored.size() ||
        sealedSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    KeyHolder key;
    if (readKeyFile(keyFilePath_, key.bytes) != KeyRead::Loaded) {
        return std::nullopt;
    }
    const unsigned char* nonce = sealed.data();
    const std::size_t boxSize = sealedSize - crypto_secretbox_NONCEBYTES;
    const std::size_t secretSize = boxSize - crypto_secretbox_MACBYTES;
    std::vector<unsigned char> opened(std::max<std::size_t>(secretSize, 1));
    if (crypto_secretbox_open_easy(opened.data(), nonce + crypto_secretbox_NONCEBYTES, boxSize,
                                   nonce, key.bytes.data()) != 0) {
        return std::nullopt;
    }
    std::string secret(reinterpret_cast<const char*>(opened.data()), secretSize);
    sodium_memzero(opened.data(), opened.size());
    return secret;
}

} // namespace lumetta
