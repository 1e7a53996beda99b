/*
 * Loads the options file once when the store is built and writes it whole only when the options
 * handed in differ from what the file is known to hold (m_onDisk). An unchanged update touches no
 * disk. A failed write leaves m_onDisk as it was, so the next update with those options tries
 * again.
 */
#include "core/options/optionsstore.h"

#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"

#include <QFileInfo>

#include <new>

// m_path is declared before m_options, so read() sees the finished path; m_onDisk then copies what
// was read.
OptionsStore::OptionsStore(const QString& appDir, Env env)
    : m_path(appDir + QLatin1String(OptionsFormat::kFileName))
    , m_env(std::move(env))
    , m_options(read(m_path))
    , m_onDisk(m_options)
{
}

Options OptionsStore::read(const QString& path)
{
    // A real options file is a few hundred bytes; anything far larger is
    // damage, never read.
    QByteArray text;
    // Defaults when nothing is a file at the path or the bounded read fails.
    if (!QFileInfo(path).isFile() || !SafeWrite::readFile(path, &text, ReadBounds::kOptions))
        return {};
    // Running out of memory while parsing also gives the defaults.
    try {
        return OptionsFormat::parse(text);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

StorageResult OptionsStore::update(const Options& changed)
{
    m_options = changed;
    if (m_options == m_onDisk)
        return StorageResult::success();
    StorageResult written = SafeWrite::replaceFile(m_env, m_path, OptionsFormat::serialise(m_options));
    if (written)
        m_onDisk = m_options;
    return written;
}
