// The enciphered backup file: the form "openssl enc -aes-256-cbc -salt -a -pbkdf2" writes and
// "openssl enc -d -aes-256-cbc -a -pbkdf2" reads. Base64 text in lines of 64 characters of
// "Salted__", an 8-byte random salt and the AES-256-CBC cipher text, the key and IV made from
// the pass phrase and the salt by PBKDF2-HMAC-SHA256 with 10,000 rounds.
#pragma once
#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> backup_encipher(std::string_view plain, std::string_view passphrase);
// nullopt when the text is not that form or the pass phrase does not open it.
std::optional<std::string> backup_decipher(std::string_view text, std::string_view passphrase);
