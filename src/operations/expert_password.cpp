/*
 * Keeps the expert-mode password as a libsodium hash string in the tool's settings and checks
 * entries against it. Both setting and verifying copy the password to UTF-8 and zero that copy
 * right after use. Passwords are read one line at a time, either from the controlling terminal
 * with echo off or from standard input, and the buffer holding the raw line is wiped.
 */
#include "operations/expert_password.h"
#include "operations/settings.h"

#include <QLoggingCategory>
#include <sodium.h>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace korvane {

Q_LOGGING_CATEGORY(lcPassword, "korvane.password")

namespace {

bool sodiumReady()
{
    // Initialised once per process by the static; sodium_init reports success with 0 or 1 and
    // failure with -1, so both success values count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString storedHash()
{
    return openToolSettings().value(settings_keys::expertPasswordHash).toString();
}

// Wipes a line buffer that held a password.
void wipe(std::string& text)
{
    // The bytes are zeroed before clear(), because clear alone leaves the old characters in the
    // buffer's memory.
    if (!text.empty())
        sodium_memzero(text.data(), text.size());
    text.clear();
}

std::optional<QString> readLine(FILE* stream)
{
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '\n')
        line.push_back(char(c));
    // Returns nothing only when input ends with no characters read. A last line without '\n' is
    // still returned, and an empty line gives an empty string.
    if (c == EOF && line.empty())
        return std::nullopt;
    // Drops a trailing CR, so a CRLF line end yields the same password as LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    wipe(line);
    return text;
}

} // namespace

bool isExpertPasswordConfigured()
{
    return !storedHash().isEmpty();
}

bool setExpertPassword(const QString& password)
{
    if (password.isEmpty() || !sodiumReady())
        return false;
    QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (rc != 0) {
        qCWarning(lcPassword) << "hashing the expert password failed";
        return false;
    }
    QSettings settings = openToolSettings();
    settings.setValue(settings_keys::expertPasswordHash, QString::fromLatin1(hash));
    // Syncs explicitly so that the returned status shows whether the hash actually reached
    // storage.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool verifyExpertPassword(const QString& password)
{
    const QByteArray hash = storedHash().toLatin1();
    // With no stored hash, every password is rejected, including an empty one.
    if (hash.isEmpty() || !sodiumReady())
        return false;
    QByteArray utf8 = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return ok;
}

std::optional<QString> promptPasswordOnTerminal(const QString& prompt)
{
    // Opens the terminal device directly, so the prompt works even when standard input or output
    // is redirected.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    termios saved{};
    const bool isTerminal = tcgetattr(fileno(tty), &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards input typed before the prompt, so stray keystrokes do not become part
        // of the password.
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    std::optional<QString> line = readLine(tty);
    if (isTerminal)
        tcsetattr(fileno(tty), TCSAFLUSH, &saved);
    // Echo was off, so the operator's Enter printed nothing; this newline moves later output to a
    // fresh line.
    std::fputs("\n", tty);
    std::fclose(tty);
    return line;
}

std::optional<QString> readPasswordFromStdin()
{
    return readLine(stdin);
}

} // namespace korvane
