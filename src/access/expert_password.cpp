/*
 * Checks and changes the expert password against an Argon2id hash kept in a settings file, and
 * limits repeated wrong tries. storedHash takes the first site file under /etc/xdg or
 * $XDG_CONFIG_DIRS that holds a hash, and otherwise the user's own file. ExpertLock's tryPassword
 * and setPassword first vet the bytes with checkPasswordText, then take a lock file and go through
 * checkHeld. checkHeld refuses a hash outside the cost limits, honours the recorded wait, verifies
 * with libsodium, and then resets or raises the count of wrong tries.
 */
#include "access/expert_password.h"
#include "access/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <optional>
#include <sodium.h>
#include <utility>

namespace korvane {

Q_LOGGING_CATEGORY(lcPassword, "korvane.password")

namespace {

// How long a check waits for another run's check to end before giving up.
constexpr int kAttemptsLockWaitMs = 10000;

bool sodiumReady()
{
    // The static is initialised once, on the first call. sodium_init returns -1 only on failure;
    // 1, meaning already initialised, also counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const QString kSiteSettingsFile = QStringLiteral("Korvane/korvane-rfid.conf");

// The site file that holds a hash, with it; nothing when no site password is set.
std::optional<std::pair<QString, QString>> siteHash()
{
    // /etc/xdg is looked at first even when XDG_CONFIG_DIRS does not list it. Duplicates and empty
    // entries of the variable are skipped.
    QStringList folders{QStringLiteral("/etc/xdg")};
    for (const QString& folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!folders.contains(folder))
            folders.append(folder);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(kSiteSettingsFile);
        // Folders without the file, and files without a hash, are passed over; the first non-empty
        // hash wins.
        if (!QFileInfo(path).isFile())
            continue;
        const QSettings site(path, QSettings::IniFormat);
        const QString hash = site.value(settings_keys::expertPasswordHash).toString();
        if (!hash.isEmpty())
            return std::pair{path, hash};
    }
    return std::nullopt;
}

QString storedHash()
{
    if (const auto site = siteHash())
        return site->second;
    // The user's own file only: the system files are the site's, read above.
    QSettings settings = openToolSettings();
    settings.setFallbacksEnabled(false);
    return settings.value(settings_keys::expertPasswordHash).toString();
}

QString settingsFileName()
{
    return openToolSettings().fileName();
}

// Held while a password is checked and its outcome recorded.
QString attemptsLockPath()
{
    return toolFilesFolder() + QStringLiteral("/korvane-rfid.password-lock");
}

bool hashMatches(const QString& hash, const QByteArray& password)
{
    const QByteArray latin1 = hash.toLatin1();
    // The password is passed with its size, so every byte counts, zero bytes included. A return of
    // 0 means the hash matches.
    return crypto_pwhash_str_verify(latin1.constData(), password.constData(), quint64(password.size())) == 0;
}

bool storeHashOf(const QByteArray& password)
{
    // crypto_pwhash_str writes a NUL-terminated string that fits this buffer. It can fail, for
    // example when the memory it needs cannot be had.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.constData(), quint64(password.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        qCWarning(lcPassword) << "hashing the expert password failed";
        return false;
    }
    // This is always the user's file, because setPassword refuses before reaching here when a site
    // hash exists.
    QSettings settings = openToolSettings();
    settings.setValue(settings_keys::expertPasswordHash, QString::fromLatin1(hash));
    return saveToolSettings(settings);
}

} // namespace

PasswordOutcome checkPasswordText(const QByteArray& password)
{
    // Empty is decided on the bytes, before decoding. After that, a byte such as 0xFF gives
    // NotUtf8, and a text of only spaces and tabs gives OnlyWhitespace.
    if (password.isEmpty())
        return PasswordOutcome::Empty;
    // Stateless makes an incomplete sequence at the end of the input an error, instead of bytes
    // held back for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(password);
    if (decoder.hasError())
        return PasswordOutcome::NotUtf8;
    if (text.trimmed().isEmpty())
        return PasswordOutcome::OnlyWhitespace;
    return PasswordOutcome::Accepted;
}

QString passwordOutcomeText(PasswordOutcome outcome)
{
    switch (outcome) {
    case PasswordOutcome::Accepted:
        return {};
    case PasswordOutcome::Wrong:
        return QStringLiteral("wrong expert password");
    case PasswordOutcome::NotConfigured:
        return QStringLiteral("no expert password is configured");
    case PasswordOutcome::NotGiven:
        return QStringLiteral("no expert password was given");
    case PasswordOutcome::Differs:
        return QStringLiteral("the two passwords differ");
    case PasswordOutcome::NotUtf8:
        return QStringLiteral("the expert password is not valid UTF-8");
    case PasswordOutcome::Empty:
        return QStringLiteral("the expert password must not be empty");
    case PasswordOutcome::OnlyWhitespace:
        return QStringLiteral("the expert password must not be only whitespace");
    case PasswordOutcome::UnusableHash:
        // Reads the stored hash again, to name the problem and the file to edit.
        return QStringLiteral("the stored expert password hash is refused (%1); remove %2 from %3 and set a new password")
            .arg(storedHashProblem(), QLatin1String(settings_keys::expertPasswordHash), expertPasswordFileName());
    case PasswordOutcome::TooEarly:
        return QStringLiteral("the wait after repeated wrong expert passwords is not over");
    case PasswordOutcome::StoreFailed:
        return QStringLiteral("the expert password settings could not be read or written (%1)").arg(settingsFileName());
    case PasswordOutcome::SetBySite:
        return QStringLiteral("the expert password is set by the site administrator");
    }
    // Reached only for a value outside the listed outcomes.
    return {};
}

QString hashCostProblem(const QString& hash)
{
    // $argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>, as crypto_pwhash_str writes it.
    static const QRegularExpression form(QStringLiteral(
        R"(^\$argon2id\$v=19\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,10})\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+$)"));
    const QRegularExpressionMatch match = form.match(hash);
    if (!match.hasMatch())
        return QStringLiteral("not an Argon2id hash string");
    const quint64 memoryKiB = match.captured(1).toULongLong();
    const quint64 passes = match.captured(2).toULongLong();
    const quint64 lanes = match.captured(3).toULongLong();
    // The interactive level, m=65536,t=2,p=1, passes all three checks; m=2097152 is refused for
    // its memory.
    if (memoryKiB > kMaxHashMemoryKiB)
        return QStringLiteral("it asks for %1 KiB of memory, at most %2 allowed").arg(memoryKiB).arg(kMaxHashMemoryKiB);
    if (passes > kMaxHashPasses)
        return QStringLiteral("it asks for %1 passes, at most %2 allowed").arg(passes).arg(kMaxHashPasses);
    if (lanes != 1)
        return QStringLiteral("it asks for %1 lanes, only 1 allowed").arg(lanes);
    return {};
}

bool isExpertPasswordSetBySite()
{
    return siteHash().has_value();
}

QString expertPasswordFileName()
{
    if (const auto site = siteHash())
        return site->first;
    return settingsFileName();
}

bool isExpertPasswordConfigured()
{
    return !storedHash().isEmpty();
}

QString storedHashProblem()
{
    const QString hash = storedHash();
    return hash.isEmpty() ? QString() : hashCostProblem(hash);
}

ExpertLock::ExpertLock(WallClock clock) : clock_(std::move(clock)) {}

qint64 ExpertLock::waitMs() const
{
    const qint64 now = clock_();
    // The attempts and the wait are both taken at one now, so the correction in attemptsAt and the
    // wait use the same time.
    return remainingWaitMs(attemptsAt(now), now);
}

FailedAttempts ExpertLock::attemptsAt(qint64 nowMs) const
{
    FailedAttempts attempts = loadFailedAttempts();
    // A last failure after now (the clock was set back): the wait counts from now instead, so
    // that it ends.
    if (attempts.count > 0 && attempts.lastMs > nowMs) {
        attempts.lastMs = nowMs;
        if (!saveFailedAttempts(attempts))
            qCWarning(lcPassword) << "the time of the last wrong expert password could not be corrected";
    }
    return attempts;
}

PasswordOutcome ExpertLock::tryPassword(const QByteArray& password)
{
    // Bad text is refused before the lock is taken, and it is never counted as a wrong password.
    if (const PasswordOutcome text = checkPasswordText(password); text != PasswordOutcome::Accepted)
        return text;
    QLockFile guard(attemptsLockPath());
    // The lock file is released when guard goes out of scope. Not getting it within 10 seconds is
    // reported as StoreFailed.
    if (!guard.tryLock(kAttemptsLockWaitMs))
        return PasswordOutcome::StoreFailed;
    return checkHeld(password);
}

PasswordOutcome ExpertLock::setPassword(const QByteArray& current, const QByteArray& newPassword)
{
    if (const PasswordOutcome text = checkPasswordText(newPassword); text != PasswordOutcome::Accepted)
        return text;
    // The site check and the libsodium start both come before the lock, so a refused change never
    // waits for it.
    if (isExpertPasswordSetBySite())
        return PasswordOutcome::SetBySite;
    if (!sodiumReady())
        return PasswordOutcome::StoreFailed;
    QLockFile guard(attemptsLockPath());
    if (!guard.tryLock(kAttemptsLockWaitMs))
        return PasswordOutcome::StoreFailed;
    // The lock is held across the check of current and the store, so no other run's check falls
    // between them. A wrong current is counted like any other wrong try.
    if (isExpertPasswordConfigured()) {
        if (const PasswordOutcome text = checkPasswordText(current); text != PasswordOutcome::Accepted)
            return text;
        if (const PasswordOutcome check = checkHeld(current); check != PasswordOutcome::Accepted)
            return check;
    }
    return storeHashOf(newPassword) ? PasswordOutcome::Accepted : PasswordOutcome::StoreFailed;
}

PasswordOutcome ExpertLock::checkHeld(const QByteArray& password)
{
    const QString hash = storedHash();
    if (hash.isEmpty())
        return PasswordOutcome::NotConfigured;
    // The cost is checked before any hashing, so a hash that asks for too much is never computed.
    if (const QString problem = hashCostProblem(hash); !problem.isEmpty()) {
        qCWarning(lcPassword) << "the stored expert password hash is refused:" << problem;
        return PasswordOutcome::UnusableHash;
    }
    const qint64 now = clock_();
    const FailedAttempts attempts = attemptsAt(now);
    // While the wait runs, nothing is verified and nothing is counted.
    if (remainingWaitMs(attempts, now) > 0)
        return PasswordOutcome::TooEarly;
    if (!sodiumReady())
        return PasswordOutcome::StoreFailed;
    if (hashMatches(hash, password)) {
        // The count is rewritten only when there was one.
        if (attempts.count > 0 && !saveFailedAttempts({}))
            qCWarning(lcPassword) << "the count of wrong expert passwords could not be reset";
        return PasswordOutcome::Accepted;
    }
    // The clock is read again here, after the verification, which itself takes time.
    if (!saveFailedAttempts({attempts.count + 1, clock_()}))
        qCWarning(lcPassword) << "a wrong expert password could not be counted";
    return PasswordOutcome::Wrong;
}

bool verifyExpertPassword(const QString& password)
{
    QByteArray utf8 = password.toUtf8();
    const bool accepted = ExpertLock().tryPassword(utf8) == PasswordOutcome::Accepted;
    // The local UTF-8 copy is overwritten with zeros once the check is done.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return accepted;
}

} // namespace korvane
