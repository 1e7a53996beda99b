// Whether a folder lies inside another, told by what the system knows the
// folders as: a link or a bind mount of a folder is that folder.
#include "core/transfer/csvexport.h"
#include "core/transfer/folderidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <array>
#include <functional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Each test gets a fresh temporary root, with its folders made in SetUp.
class FolderIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // mkpath("own/sub") also makes "own". "own-other" shares the start of "own"'s name, to
        // catch a plain prefix comparison. "bound-own" and "bound-sync" are empty folders that
        // serve as mount points.
        for (const char* folder : {"own/sub", "own-other", "sibling", "mine", "sync", "bound-own", "bound-sync"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
    }
    // Only joins the name to the root, without checking that it exists, so folders not made yet
    // can be named.
    QString at(const QString& name) const { return QDir(root.path()).filePath(name); }

    QTemporaryDir root;
};

#ifdef Q_OS_LINUX
// What a child sees in a user and mount namespace of its own, as
// `unshare -rm` makes one, with "own" bound at "bound-own" and "sync" at
// "bound-sync" (mount --bind): nothing outside the child sees the mounts.
struct BoundView {
    // True only when every namespace step and both bind mounts succeeded. The fields below are
    // filled only in that case.
    bool permitted = false;
    char refusal[200] = {}; // the step the system refused, and why
    bool sameFolder = false; // the mount took: one folder, two names
    // Holds results in the order of the `bound` table in the test, and the two must stay index for
    // index.
    std::array<bool, 4> within {};
    // Copied with strncpy up to one byte short of its size, so the zeroed last byte keeps it
    // terminated; longer paths are cut.
    char ownFolder[400] = {}; // what the export refuses in "bound-sync"
};

// Forks so that the unshare and the mounts touch only the child. The child fills a BoundView,
// which holds only bools and chars, and writes its raw bytes through the pipe. The parent reads
// exactly sizeof bytes and then reaps the child.
BoundView viewThroughBindMounts(const std::function<QString(const char*)>& at)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        BoundView view;
        auto writeFile = [](const char* path, const QByteArray& text) {
            std::FILE* file = std::fopen(path, "w");
            const bool written = file && std::fputs(text.constData(), file) >= 0;
            // True only if the file opened, the text was written and fclose succeeded. The
            // buffered text reaches the file only at fclose, so a refusal may first show there.
            return (file && std::fclose(file) == 0) && written;
        };
        auto bind = [&at](const char* from, const char* to) {
            return ::mount(QFile::encodeName(at(from)).constData(), QFile::encodeName(at(to)).constData(), nullptr,
                           MS_BIND, nullptr)
                   == 0;
        };
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray gid = QByteArray::number(::getgid());
        // What unshare -rm does, then mount --bind; the step that failed.
        const char* failed = [&]() -> const char* {
            // A new user namespace together with a new mount namespace lets an unprivileged
            // process mount inside it.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return "unshare";
            // Maps root inside the namespace to the caller's own uid, so a uid of 1000 gives "0
            // 1000 1".
            if (!writeFile("/proc/self/uid_map", "0 " + uid + " 1"))
                return "uid_map";
            // Older kernels have no such file, and nothing to deny.
            writeFile("/proc/self/setgroups", "deny");
            if (!writeFile("/proc/self/gid_map", "0 " + gid + " 1"))
                return "gid_map";
            // Makes every mount private, so the bind mounts below do not propagate outside the
            // child.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "mount --make-rprivate /";
            if (!bind("own", "bound-own") || !bind("sync", "bound-sync"))
                return "mount --bind";
            return nullptr;
        }();
        if (failed) {
            // errno still holds the failing step's error, as nothing runs between that step and
            // this call.
            std::snprintf(view.refusal, sizeof view.refusal, "%s: %s", failed, std::strerror(errno));
        } else {
            view.permitted = true;
            // The identities must match while the canonical paths differ. If the mount had failed,
            // "bound-own" would stay a separate empty folder with an identity of its own.
            view.sameFolder =
                FolderIdentity::of(at("bound-own")) == FolderIdentity::of(at("own"))
                && QFileInfo(at("bound-own")).canonicalFilePath() != QFileInfo(at("own")).canonicalFilePath();
            view.within = {
                FolderIdentity::isWithin(at("bound-own"), at("own")),
                FolderIdentity::isWithin(at("bound-own/sub"), at("own")),
                FolderIdentity::isWithin(at("bound-own/new"), at("own")),
                FolderIdentity::isWithin(at("bound-own"), at("sibling")),
            };
            // The test linked own/kxplst.vault into "sync" beforehand, so a target inside
            // "bound-sync" should be refused as that same synced folder.
            const QString own = CsvExport::ownFolderHolding(DataFolder(at("own")), at("bound-sync/export.csv"));
            std::strncpy(view.ownFolder, own.toUtf8().constData(), sizeof view.ownFolder - 1);
        }
        // _exit skips atexit handlers and the googletest teardown in the forked copy. The parent
        // never looks at the exit code.
        const bool written = ::write(channel[1], &view, sizeof view) == ssize_t(sizeof view);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    BoundView view;
    // A failed fork or a short read is recorded as a failure, and the view is reset so that
    // permitted is false.
    if (child < 0 || ::read(channel[0], &view, sizeof view) != ssize_t(sizeof view)) {
        ADD_FAILURE() << "the child reported nothing";
        view = {};
    }
    ::close(channel[0]);
    // Reaps the child only when the fork produced one.
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return view;
}
#endif

TEST_F(FolderIdentityTest, TellsAFolderInsideAnotherHoweverItIsReached)
{
    // "to-own" leads into "own", while own/to-mine is a link inside "own" that leads out of it to
    // "mine".
    ASSERT_TRUE(QFile::link(at("own"), at("to-own")));
    ASSERT_TRUE(QFile::link(at("mine"), at("own/to-mine")));
    const struct {
        const char* name;
        QString folder;
        // The expected result of isWithin(folder, "own").
        bool within; // "own"
    } cases[] = {
        {"the same folder", at("own"), true},
        {"the same folder, written another way", at("own/sub/.."), true},
        {"a subfolder", at("own/sub"), true},
        {"a folder not made yet inside it", at("own/new/deeper"), true},
        {"a link to it", at("to-own"), true},
        {"a subfolder through the link", at("to-own/sub"), true},
        {"a folder not made yet through the link", at("to-own/new"), true},
        {"a sibling", at("sibling"), false},
        {"a sibling whose name begins alike", at("own-other"), false},
        {"the folder above it", root.path(), false},
        {"a folder of the user's own, through a link inside it", at("own/to-mine"), false},
        {"a folder not made yet beside it", at("elsewhere/new"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderIdentity::isWithin(c.folder, at("own")), c.within) << c.name;

#ifdef Q_OS_UNIX
    EXPECT_TRUE(FolderIdentity::of(at("own")).has_value());
    EXPECT_EQ(FolderIdentity::of(at("to-own")), FolderIdentity::of(at("own")));
    EXPECT_NE(FolderIdentity::of(at("sibling")), FolderIdentity::of(at("own")));
    // A folder that does not exist has no identity, yet isWithin still judged "own/new/deeper"
    // within "own" and "elsewhere/new" not.
    EXPECT_FALSE(FolderIdentity::of(at("elsewhere")).has_value());
#endif

#ifdef Q_OS_LINUX
    // A data file's link leads to "sync", as to a synced folder.
    ASSERT_TRUE(QFile::link(at("sync/kxplst.vault"), at("own/kxplst.vault")));
    const BoundView view = viewThroughBindMounts([this](const char* name) { return at(name); });
    if (!view.permitted)
        GTEST_SKIP() << "unshare -rm is not permitted here (" << view.refusal
                     << "): the bind mount rows are not checked";
    ASSERT_TRUE(view.sameFolder) << "the bind mount did not take";
    const struct {
        const char* name;
        bool within;
    } bound[] = {
        {"a bind mount of it", true},
        {"a subfolder of the bind mount", true},
        {"a folder not made yet in the bind mount", true},
        {"the bind mount, against a sibling", false},
    };
    // k indexes view.within in the same order the child filled it.
    for (size_t k = 0; k < std::size(bound); ++k)
        EXPECT_EQ(view.within[k], bound[k].within) << bound[k].name;
    EXPECT_EQ(QString::fromUtf8(view.ownFolder), QDir::toNativeSeparators(QDir::cleanPath(at("sync"))))
        << "the export refuses a bind mount of the synced folder";
#endif
}

} // namespace
