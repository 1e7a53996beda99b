/*
 * The main window over an open list. open() makes the one window: it registers with the session
 * lock, loads the list, then starts the file watch and the per-change saver, restores the kept
 * size and shows the window. It reports damage and offers conflict copies while the list is still
 * unlocked. Buttons and menus open the dialogs that work on the grid. Closing saves through
 * SavePolicy, and locking (idle time or a screen lock) goes through SessionLock::request, whose
 * teardown is lockNow. The end of the session, through endSession, wipes every text the list left
 * in memory.
 */
#include "gui/listings/frm_list.h"

#include "core/listings/listingsearch.h"

#include "core/session/listsession.h"
#include "core/session/sessionlock.h"
#include "gui/launch/frm_about.h"
#include "gui/launch/opendocument.h"
#include "gui/launch/websitelaunch.h"
#include "gui/listings/changesaver.h"
#include "gui/listings/conflictcopies.h"
#include "gui/listings/frm_add.h"
#include "gui/listings/frm_delete.h"
#include "gui/listings/frm_find.h"
#include "gui/listings/frm_generator.h"
#include "gui/listings/generatorcontext.h"
#include "gui/listings/frm_restore.h"
#include "gui/listings/frm_which.h"
#include "gui/listings/listio.h"
#include "gui/listings/listwatch.h"
#include "gui/listings/passwordgrid.h"
#include "gui/listings/rowcommands.h"
#include "gui/listings/statusline.h"
#include "gui/masterpassword/frm_pchange.h"
#include "gui/masterpassword/frm_reveal.h"
#include "gui/masterpassword/frm_strong.h"
#include "gui/options/frm_options.h"
#include "gui/transfer/csvimport.h"
#include "gui/transfer/exportcommand.h"
#include "gui/ui/clipboardguard.h"
#include "gui/ui/dialogkeys.h"
#include "gui/ui/fault.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/idlewatch.h"
#include "gui/ui/modalloop.h"
#include "gui/ui/screenlockwatch.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QDialog>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// The described client area, in twips. Layout, column widths and the kept size are all measured
// from it.
constexpr int kClientWidth = 5535;
constexpr int kClientHeight = 3090;
// Frame width assumed while the window manager has not framed the window.
constexpr int kAssumedFrameTwips = 90;

// An existing file to open, or nothing when the user cancels (or a lock
// does).
QString pickFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setObjectName(QStringLiteral("dlg_open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A dialog that is rejected or ends with no file gives an empty string, which every caller
    // takes as a cancel.
    if (ModalLoop::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

frm_list* frm_list::instance()
{
    return s_instance;
}

frm_list* frm_list::open(ListSession& session, ClipboardGuard* clipboard,
                         const std::function<void(frm_list&)>& beforeShow)
{
    // An open window is only raised: session, clipboard and beforeShow go unused then.
    if (s_instance && s_instance->isVisible()) {
        Forms::bringForward(s_instance);
        return s_instance;
    }
    auto* window = new frm_list(session, clipboard);
    window->m_lock->opened();
    // beforeShow runs before Form_Load, so a DialogKeys handed in here is the one Form_Load keeps.
    if (beforeShow)
        beforeShow(*window);
    ListSession::LoadReport report;
    window->Form_Load(&report);
    s_instance = window;
    // The watch and the saver start after the load, so the rows LoadList adds are not counted as
    // edits to save.
    window->watchTheListFile();
    window->saveEachChange();
    // Sized before it is first shown, while its size is still that of the described client area.
    window->restoreSize();
    Forms::showCentred(window);
    window->cmd_add->setFocus();
    // The list opens at its top, whichever cell is current.
    window->grd_password->scrollToTop();
    // A lock asked for while the box is up closes it, and waits for this
    // call to return.
    if (!report.damage.isEmpty())
        MsgBox::show(window->damageMessage(report), QStringLiteral("Damaged List"));
    // The damage box may have let a lock end the session, and in that case no copies are offered.
    if (window->m_lock->state() == SessionLock::State::Unlocked)
        ConflictCopies::offer(window->m_session, *window->grd_password);
    return window;
}

// The session's lock is used when it has one; otherwise the window makes its own, and the same
// goes for the clipboard guard. The save policy's lambdas read grd_password only when they are
// called, after buildControls has made it.
frm_list::frm_list(ListSession& session, ClipboardGuard* clipboard)
    : m_session(session)
    , m_lock(session.lock() ? session.lock() : new SessionLock(this))
    , m_clipboard(clipboard ? clipboard : new ClipboardGuard(this))
    , m_idle(new IdleWatch(this))
    , m_options(session.folder().appDir, session.env())
    , m_savePolicy(
          session,
          [this](ListSession::Attendance attendance) { return SaveList(m_session, *grd_password, attendance); },
          [this] { endSession(); })
{
    Forms::setUpWindow(this, "frm_list", QStringLiteral("Your Password List"));
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    // It may grow by its border, never shrink below its described size.
    m_client->setMinimumSize(Twips::size(kClientWidth, kClientHeight));
    m_client->resize(Twips::size(kClientWidth, kClientHeight));
    setCentralWidget(m_client);
    buildControls(m_client);
    buildMenus();
    m_client->installEventFilter(this);
    // Made after the grid that it serves.
    m_rowCommands = new RowCommands(this, grd_password, m_clipboard);
    // Below the described client area, which keeps its size.
    m_status = new StatusLine(m_session, *m_clipboard, this);
    setStatusBar(m_status);
    connect(m_rowCommands, &RowCommands::copied, m_status, &StatusLine::showCopied);
    // The generator reads and writes its settings through the options. It is also told whether the
    // session holds any text.
    m_generator = new GeneratorContext([this] { return m_options.options().generator; },
                                       [this](const PasswordGenerator::Settings& settings) {
                                           Options options = m_options.options();
                                           options.generator = settings;
                                           m_options.update(options);
                                       },
                                       [this] { return m_session.holdsAnyText(); }, m_clipboard, this);
    grd_password->setGeneratorContext(m_generator);
    connect(m_idle, &IdleWatch::idle, this, &frm_list::idleLock);
    // The lock's teardown succeeds only if lockNow does.
    m_lock->setTeardown(this, [this] { return lockNow(); });
    // Every box and dialog from now on is a loop the lock waits for.
    ModalLoop::setLock(m_lock);
    // Fits the window to the client's minimum, plus the menu bar and status line.
    adjustSize();
}

frm_list::~frm_list()
{
    if (!m_lock)
        return;
    m_lock->releaseTeardown(this);
    // The modal-loop lock is cleared only while it is still this window's lock.
    if (ModalLoop::lock() == m_lock)
        ModalLoop::setLock(nullptr);
}

void frm_list::buildControls(QWidget* client)
{
    // Created in tab order: the six buttons, then the grid.
    cmd_add = Forms::addButton(client, "cmd_add", QStringLiteral("Add"), 360, 2040, 1455, 375);
    cmd_edit = Forms::addButton(client, "cmd_edit", QStringLiteral("Edit"), 2040, 2040, 1455, 375);
    cmd_delete = Forms::addButton(client, "cmd_delete", QStringLiteral("Delete"), 3720, 2040, 1455, 375);
    cmd_lock = Forms::addButton(client, "cmd_lock", QStringLiteral("Lock/Close"), 360, 2520, 1455, 375);
    cmd_pword = Forms::addButton(client, "cmd_pword", QStringLiteral("Change Password"), 2040, 2520, 1455, 375);
    cmd_nothing = Forms::addButton(client, "cmd_nothing", QStringLiteral("Does Nothing"), 3720, 2520, 1455, 375);

    grd_password = new PasswordGrid(client);
    grd_password->setGeometry(Twips::rect(120, 600, 5295, 1335));
    grd_password->AddItem({}); // the placeholder row 1, which LoadList removes

    Label1 = Forms::addLabel(client, "Label1", QString(), 120, 120, 4575, 375);
    Line1 = new QFrame(client);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::NoFrame);
    Line1->setAutoFillBackground(true);
    Line1->setBackgroundRole(QPalette::Dark);
    // One pixel high, across the top of the client area.
    Line1->setGeometry(0, 0, Twips::toPixels(5520), 1);

    Forms::setTabOrder({cmd_add, cmd_edit, cmd_delete, cmd_lock, cmd_pword, cmd_nothing, grd_password});

    connect(cmd_add, &QPushButton::clicked, this, &frm_list::cmd_add_Click);
    connect(cmd_edit, &QPushButton::clicked, this, &frm_list::cmd_edit_Click);
    connect(cmd_delete, &QPushButton::clicked, this, &frm_list::cmd_delete_Click);
    connect(cmd_lock, &QPushButton::clicked, this, &frm_list::cmd_lock_Click);
    connect(cmd_pword, &QPushButton::clicked, this, &frm_list::cmd_pword_Click);
    connect(cmd_nothing, &QPushButton::clicked, this, &frm_list::cmd_nothing_Click);
    connect(grd_password, &PasswordGrid::DblClick, this, &frm_list::grd_password_DblClick);
}

void frm_list::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menubar"));
    // Names an action and returns it, so each can be named as it is assigned.
    auto name = [](QAction* action, const char* objectName) {
        action->setObjectName(QString::fromLatin1(objectName));
        return action;
    };

    QMenu* buttons = bar->addMenu(QStringLiteral("&Buttons"));
    buttons->setObjectName(QStringLiteral("mnu_btns_menu"));
    mnu_btns = name(buttons->menuAction(), "mnu_btns");
    btn_add = name(buttons->addAction(QStringLiteral("&Add")), "btn_add");
    btn_edit = name(buttons->addAction(QStringLiteral("&Edit")), "btn_edit");
    btn_delete = name(buttons->addAction(QStringLiteral("&Delete")), "btn_delete");
    // Lock/Close and Change Password are actions on the bar itself, with no menu.
    mnu_lock = name(bar->addAction(QStringLiteral("&Lock/Close")), "mnu_lock");
    mnu_pword = name(bar->addAction(QStringLiteral("&Change Password")), "mnu_pword");
    buildToolsMenu(bar);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnu_help_menu"));
    mnu_help = name(help->menuAction(), "mnu_help");
    mnu_about = name(help->addAction(QStringLiteral("Abou&t")), "mnu_about");
    mnu_dash1 = name(help->addSeparator(), "mnu_dash1");
    mnu_help2 = name(help->addAction(QStringLiteral("H&elp")), "mnu_help2");

    connect(btn_add, &QAction::triggered, this, &frm_list::btn_add_Click);
    connect(btn_edit, &QAction::triggered, this, &frm_list::btn_edit_Click);
    connect(btn_delete, &QAction::triggered, this, &frm_list::btn_delete_Click);
    connect(mnu_lock, &QAction::triggered, this, &frm_list::mnu_lock_Click);
    connect(mnu_pword, &QAction::triggered, this, &frm_list::mnu_pword_Click);
    connect(mnu_about, &QAction::triggered, this, &frm_list::mnu_about_Click);
    connect(mnu_help2, &QAction::triggered, this, &frm_list::mnu_help2_Click);
}

void frm_list::buildToolsMenu(QMenuBar* bar)
{
    // Room for more tools: each kind of entry keeps its group.
    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnu_tools_menu"));
    mnu_tools = tools->menuAction();
    mnu_tools->setObjectName(QStringLiteral("mnu_tools"));
    mnu_showpasswords = tools->addAction(QStringLiteral("Show &Passwords"));
    mnu_showpasswords->setObjectName(QStringLiteral("mnu_showpasswords"));
    mnu_showpasswords->setCheckable(true);
    // Checked at first; Form_Load then sets it from the options through showPasswords.
    mnu_showpasswords->setChecked(true);
    mnu_find = tools->addAction(QStringLiteral("&Find..."));
    mnu_find->setObjectName(QStringLiteral("mnu_find"));
    mnu_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnu_findnext = tools->addAction(QStringLiteral("Find &Next"));
    mnu_findnext->setObjectName(QStringLiteral("mnu_findnext"));
    mnu_findnext->setShortcut(QKeySequence(Qt::Key_F3));
    mnu_dash2 = tools->addSeparator();
    mnu_dash2->setObjectName(QStringLiteral("mnu_dash2"));
    mnu_options = tools->addAction(QStringLiteral("&Options..."));
    mnu_options->setObjectName(QStringLiteral("mnu_options"));
    mnu_strong = tools->addAction(QStringLiteral("&Strong Protection..."));
    mnu_strong->setObjectName(QStringLiteral("mnu_strong"));
    mnu_generator = tools->addAction(QStringLiteral("Password &Generator..."));
    mnu_generator->setObjectName(QStringLiteral("mnu_generator"));
    mnu_restore = tools->addAction(QStringLiteral("&Restore From Backup..."));
    mnu_restore->setObjectName(QStringLiteral("mnu_restore"));
    mnu_merge = tools->addAction(QStringLiteral("&Merge From..."));
    mnu_merge->setObjectName(QStringLiteral("mnu_merge"));
    mnu_import = tools->addAction(QStringLiteral("&Import..."));
    mnu_import->setObjectName(QStringLiteral("mnu_import"));
    mnu_export = tools->addAction(QStringLiteral("&Export..."));
    mnu_export->setObjectName(QStringLiteral("mnu_export"));

    connect(mnu_showpasswords, &QAction::triggered, this, &frm_list::mnu_showpasswords_Click);
    connect(mnu_find, &QAction::triggered, this, &frm_list::mnu_find_Click);
    connect(mnu_findnext, &QAction::triggered, this, &frm_list::mnu_findnext_Click);
    connect(mnu_options, &QAction::triggered, this, &frm_list::mnu_options_Click);
    connect(mnu_strong, &QAction::triggered, this, &frm_list::mnu_strong_Click);
    connect(mnu_generator, &QAction::triggered, this, &frm_list::mnu_generator_Click);
    connect(mnu_restore, &QAction::triggered, this, &frm_list::mnu_restore_Click);
    connect(mnu_merge, &QAction::triggered, this, &frm_list::mnu_merge_Click);
    connect(mnu_import, &QAction::triggered, this, &frm_list::mnu_import_Click);
    connect(mnu_export, &QAction::triggered, this, &frm_list::mnu_export_Click);
}

void frm_list::mnu_merge_Click()
{
    // Nothing is merged while the session reports work under way; Import and Export wait the same
    // way.
    if (m_session.working())
        return;
    const QString path = pickFile(this, QStringLiteral("Merge From"), m_session.folder().appDir,
                                  QStringLiteral("Password lists (*.vault *.ene)"));
    if (!path.isEmpty())
        mergeFrom(path);
}

void frm_list::mnu_export_Click()
{
    if (!m_session.working())
        ExportCommand::run(this, m_session);
}

bool frm_list::mergeFrom(const QString& path)
{
    // True only when the merge was saved.
    return ConflictCopies::mergeFrom(m_session, *grd_password, path);
}

void frm_list::mnu_import_Click()
{
    if (m_session.working())
        return;
    const QString path = pickFile(this, QStringLiteral("Import From"), QDir::homePath(),
                                  QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        importFrom(path);
}

bool frm_list::importFrom(const QString& path)
{
    // The session, the save to run, and a step that makes the last row current.
    const CsvImport::Target target {
        m_session,
        [this] { return SaveList(m_session, *grd_password); },
        [this] { grd_password->setRow(grd_password->Rows() - 1); },
    };
    return CsvImport::importFrom(this, target, path);
}

QString frm_list::damageMessage(const ListSession::LoadReport& report) const
{
    const QString found = QStringLiteral("The list file \"%1\" looks damaged: %2.\r")
                              .arg(QDir::toNativeSeparators(m_session.folder().list.path), report.damage);
    // Without a kept copy the user is warned that saving writes only the listings read.
    if (!report.backup)
        return found
               + QStringLiteral("No copy of it as found could be kept.\r%1\r"
                                "The list opens with the listings that could be read; saving writes only those.")
                     .arg(report.backup.error);
    return found
           + QStringLiteral("A copy of it as found was kept as \"%1\".\r"
                            "The list opens with the listings that could be read.")
                 .arg(QFileInfo(report.backupPath).fileName());
}

bool frm_list::aloneOnScreen() const
{
    // A modal dialog or an open popup means the user is busy here.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Any other visible top-level window counts, not only dialogs. The watch and the saver use
    // this test to decide when a merge may run.
    return std::none_of(windows.begin(), windows.end(),
                        [this](QWidget* window) { return window != this && window->isVisible(); });
}

void frm_list::watchTheListFile()
{
    // Each conflict copy the watch finds is offered just as at opening.
    m_listWatch = new ListWatch(
        m_session, [this] { return aloneOnScreen(); }, [this] { ConflictCopies::offer(m_session, *grd_password); },
        this);
}

void frm_list::saveEachChange()
{
    // The save runs SaveChange; the saver may merge only while this window is alone on screen; the
    // delay comes from the session's environment.
    m_changeSaver = new ChangeSaver(
        m_session, m_lock, [this] { return SaveChange(m_session); }, [this] { return aloneOnScreen(); },
        m_session.env().saveDelay(), this);
    // Every edit of the grid starts or joins a pending write.
    connect(grd_password, &PasswordGrid::edited, m_changeSaver, &ChangeSaver::changed);
    // The status line marks a failed save until a later save succeeds.
    connect(m_changeSaver, &ChangeSaver::saved, m_status, [this] { m_status->showSaveFailed(false); });
    connect(m_changeSaver, &ChangeSaver::failed, this, [this](const QString& error) {
        m_status->showSaveFailed(true);
        SavePolicy::showFailure(error);
    });
}

void frm_list::Form_Load(ListSession::LoadReport* report)
{
    // The line break is a carriage return in the caption; labels show "\n".
    Label1->setText(QStringLiteral("Double Click A Website To Start Your Browser\nAnd Go To That Site."));
    Forms::fitText(Label1);
    // The column widths are set before the headers and the listings go in.
    setColumnWidths();
    // Row 0 of the grid holds the four column headers.
    grd_password->setRow(0);
    const char* headers[] = {"#", "Web Site/Program", "Username", "Password"};
    for (int column = 0; column < 4; ++column) {
        grd_password->setCol(column);
        grd_password->setText(QString::fromLatin1(headers[column]));
    }
    // Row 1, column 0 is made current before the listings are loaded.
    grd_password->setRow(1);
    grd_password->setCol(0);

    // A list that fails to load goes to Fault::stop with its error.
    if (auto loaded = LoadList(m_session, *grd_password, report); !loaded)
        Fault::stop(loaded.error);
    const Options& options = m_options.options();
    // Its own choice, unless the start handed in the one it follows.
    if (!m_dialogKeys)
        setDialogKeys(new DialogKeys(options.returnAndEscape, this));
    showPasswords(options.showPasswords);
    // The kept values are applied to the keys, the clipboard delay, the idle timer and the screen
    // lock. They are also written back to the options unchanged.
    applyOptions(options.clipboardSeconds, options.idleMinutes, options.lockOnScreenLock, options.returnAndEscape);
}

void frm_list::setColumnWidths()
{
    // W is the outer width at the described client width; before the
    // window is framed take a typical frame.
    const int frame =
        frameGeometry().width() > width() ? Twips::fromPixels(frameGeometry().width() - width()) : kAssumedFrameTwips;
    const double d = kClientWidth + frame - 100;
    const double n = d / 10;
    // For example, with the assumed frame: d = 5535 + 90 - 100 = 5525, n = 552.5 and q = (5525 -
    // 552.5) / 4 = 1243.125.
    const double q = (d - n) / 4;
    // Halves go to the even neighbour.
    auto round = [](double value) { return int(std::nearbyint(value)); };
    // In the example, the widths are 552, 2486, 1243 and 1243; 552.5 rounds to the even 552.
    m_describedColWidths = {round(n), round(2 * q), round(q), round(q)};
    for (int column = 0; column < 4; ++column)
        grd_password->setColWidth(column, m_describedColWidths[column]);
    layOutControls();
}

bool frm_list::eventFilter(QObject* watched, QEvent* event)
{
    // Every resize of the client area lays the controls out again.
    if (watched == m_client && event->type() == QEvent::Resize)
        layOutControls();
    return QMainWindow::eventFilter(watched, event);
}

void frm_list::layOutControls()
{
    const QSize described = Twips::size(kClientWidth, kClientHeight);
    // The client never shrinks below its minimum, yet the growth is clamped at zero anyway.
    const int wider = std::max(0, m_client->width() - described.width());
    const int taller = std::max(0, m_client->height() - described.height());
    Line1->setGeometry(0, 0, Twips::toPixels(5520) + wider, 1);
    grd_password->setGeometry(Twips::rect(120, 600, 5295, 1335).adjusted(0, 0, wider, taller));
    // The two rows of buttons stay together, centred under the grid.
    const QPoint shift(wider / 2, taller);
    const struct {
        QPushButton* button;
        int left, top;
    } buttons[] = {
        {cmd_add, 360, 2040},  {cmd_edit, 2040, 2040},  {cmd_delete, 3720, 2040},
        {cmd_lock, 360, 2520}, {cmd_pword, 2040, 2520}, {cmd_nothing, 3720, 2520},
    };
    for (const auto& b : buttons)
        b.button->setGeometry(Twips::rect(b.left, b.top, 1455, 375).translated(shift));
    // The extra width goes to the three text columns in proportion to
    // their described widths: each column ends where its share of the
    // whole, rounded, ends, so rounding never gathers in one column.
    const int textColumns = m_describedColWidths[1] + m_describedColWidths[2] + m_describedColWidths[3];
    // Keeps the share below from dividing by zero.
    if (textColumns <= 0)
        return;
    const qint64 extra = Twips::fromPixels(wider);
    qint64 before = 0;
    int given = 0;
    for (int column = 1; column <= 3; ++column) {
        before += m_describedColWidths[column];
        // upTo is extra × before ÷ textColumns, rounded half up. For example, with widths 2486,
        // 1243 and 1243 and 100 twips extra, the running ends are 50, 75 and 100, so the three
        // columns gain 50, 25 and 25.
        const int upTo = int((2 * extra * before + textColumns) / (2 * textColumns));
        grd_password->setColWidth(column, m_describedColWidths[column] + upTo - given);
        given = upTo;
    }
}

void frm_list::restoreSize()
{
    const QSize stored = m_options.options().listSize;
    // An invalid stored size means the window keeps its described size.
    if (!stored.isValid())
        return;
    // Not yet shown, the window has its size for the described client area
    // (its minimum); the menu bar and frame come on top of that.
    const QSize described = m_client->minimumSize();
    QSize client = Twips::size(stored.width(), stored.height()).expandedTo(described);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize around = size() - described + Twips::size(2 * kAssumedFrameTwips, 4 * kAssumedFrameTwips);
        // The stored size is kept within the screen's free area, less the menu, the status line
        // and an assumed frame. It is then grown back to the minimum, which wins on a small
        // screen.
        client = client.boundedTo(screen->availableGeometry().size() - around).expandedTo(described);
    }
    // Only the client's growth is added, so the menu bar and status line keep their heights.
    resize(size() + (client - described));
}

void frm_list::rememberSize()
{
    Options options = m_options.options();
    const QSize now(Twips::fromPixels(m_client->width()), Twips::fromPixels(m_client->height()));
    // A window at its described size stores an invalid size, so the next start opens at the
    // described size.
    options.listSize = now == QSize(kClientWidth, kClientHeight) ? QSize() : now;
    m_options.update(options);
}

void frm_list::cmd_add_Click()
{
    frm_add::showOnce(grd_password, m_clipboard);
}

void frm_list::cmd_edit_Click()
{
    frm_which::showOnce(grd_password, m_clipboard);
}

void frm_list::cmd_delete_Click()
{
    frm_delete::showOnce(grd_password);
}

void frm_list::cmd_pword_Click()
{
    frm_pchange::showOnce(m_session, m_dialogKeys);
}

void frm_list::mnu_strong_Click()
{
    frm_strong::showOnce(m_session);
}

void frm_list::mnu_generator_Click()
{
    frm_generator::showFor(m_generator);
}

void frm_list::mnu_restore_Click()
{
    frm_restore::showOnce(m_session, grd_password);
}

void frm_list::showPasswords(bool shown)
{
    grd_password->listingModel()->setPasswordsShown(shown);
    // The blocker stops the action's signals while its check mark is set to match.
    const QSignalBlocker quiet(mnu_showpasswords);
    mnu_showpasswords->setChecked(shown);
}

void frm_list::mnu_showpasswords_Click(bool checked)
{
    // After a failed save at an idle lock, checking the menu entry is not enough.
    if (checked && m_passwordsLocked) {
        // They show again only for the master password.
        showPasswords(false);
        // After the master password is given, the flag is cleared and the click comes round again
        // on the plain path, which also keeps the choice. The QPointer covers a window closed
        // meanwhile.
        frm_reveal::showOnce(m_session, [window = QPointer<frm_list>(this)] {
            if (!window)
                return;
            window->m_passwordsLocked = false;
            window->mnu_showpasswords_Click(true);
        });
        return;
    }
    // The choice is kept in the options, so the next open shows the passwords the same way.
    showPasswords(checked);
    Options options = m_options.options();
    options.showPasswords = checked;
    m_options.update(options);
}

void frm_list::mnu_find_Click()
{
    frm_find::showOnce(grd_password, &m_lastSearch);
}

void frm_list::mnu_findnext_Click()
{
    // An open Find dialog does the search itself, with its own settings.
    if (frm_find* open = frm_find::instance(); open && open->isVisible()) {
        open->cmd_findnext_Click();
        return;
    }
    const QString text = ListingSearch::searchText(m_lastSearch);
    // With no search remembered, Find Next opens Find instead.
    if (text.isEmpty()) {
        mnu_find_Click();
        return;
    }
    // A note is shown for 4 seconds, and only when a listing was found.
    if (const frm_find::Next next = frm_find::findNext(*grd_password, text); next.found && !next.note.isEmpty())
        m_status->showMessage(next.note, 4000);
}

void frm_list::mnu_options_Click()
{
    frm_options::showOnce(m_options.options(), m_screenLockSeen,
                          [window = QPointer<frm_list>(this)](int clipboardSeconds, int idleMinutes,
                                                              bool lockOnScreenLock, bool returnAndEscape) {
                              if (window)
                                  window->applyOptions(clipboardSeconds, idleMinutes, lockOnScreenLock,
                                                       returnAndEscape);
                          });
}

void frm_list::setDialogKeys(DialogKeys* keys)
{
    // The keys are switched to the current option before the grid follows them.
    keys->setOn(m_options.options().returnAndEscape);
    m_dialogKeys = keys;
    grd_password->setDialogKeys(keys);
}

void frm_list::applyOptions(int clipboardSeconds, int idleMinutes, bool lockOnScreenLock, bool returnAndEscape)
{
    Options options = m_options.options();
    options.clipboardSeconds = clipboardSeconds;
    options.idleMinutes = idleMinutes;
    options.lockOnScreenLock = lockOnScreenLock;
    options.returnAndEscape = returnAndEscape;
    m_options.update(options);
    // Form_Load sets m_dialogKeys before its first call here.
    m_dialogKeys->setOn(returnAndEscape);
    m_clipboard->setDelay(std::chrono::seconds(clipboardSeconds));
    m_idle->setInterval(std::chrono::minutes(idleMinutes));
    // Without a screen-lock watch, only the option is kept.
    if (m_screenLockWatch)
        m_screenLockWatch->holdOffSleep(lockOnScreenLock);
}

void frm_list::mnu_about_Click()
{
    frm_About::showOnce(m_dialogKeys);
}

void frm_list::mnu_help2_Click()
{
    OpenDocument(m_session.folder().helpFilePath);
}

void frm_list::grd_password_DblClick()
{
    // LaunchWebsite is given the current cell's column and text.
    LaunchWebsite(grd_password->Col(), grd_password->Text());
}

void frm_list::cmd_lock_Click()
{
    // Closing is where the save happens: see closeEvent.
    close();
}

void frm_list::cmd_nothing_Click()
{
    MsgBox::show(QStringLiteral("Told you this button did nothing. But you had to check anyway. "
                                "The button just makes it a little more symmetrical."),
                 QStringLiteral("Does Nothing"));
}

void frm_list::closeEvent(QCloseEvent* event)
{
    // Once the save policy reports the session ended, the window closes without saving again.
    if (m_savePolicy.ended()) {
        event->accept();
        return;
    }
    // A save on close that does not go through keeps the window open with its list.
    if (!m_savePolicy.saveOnClose()) {
        event->ignore();
        return;
    }
    // No dialog may outlive the list it works on.
    Forms::closeAllOtherWindows(this);
    // Shown only after every other window has closed.
    MsgBox::show(QStringLiteral("Bye.."), QStringLiteral("Sorry to see you go."));
    event->accept();
}

void frm_list::endSession()
{
    // The last save covered every change.
    if (m_changeSaver)
        m_changeSaver->cancel();
    // No list to lock: a sleep need not wait.
    if (m_screenLockWatch)
        m_screenLockWatch->holdOffSleep(false);
    // Nothing of the list outlives it in memory: the boxes of every dialog
    // emptied first (they may share a cell's text), then every cell wiped;
    // the session forgets the key next.
    Forms::clearAllTextBoxes();
    grd_password->listingModel()->wipeAll();
    grd_password->viewDocument(nullptr);
    m_clipboard->clearIfStillOurs();
    m_lastSearch.clear();
    // The size is stored while the client area still has it.
    rememberSize();
}

void frm_list::idleLock()
{
    // Not from inside a box's call: the handler that showed it must finish
    // first, or a window closing under it could not close. The lock runs
    // lockNow() once every nested loop was left.
    if (m_lock)
        m_lock->request();
}

void frm_list::lockWithTheScreen(ScreenLockWatch* watch)
{
    // The screen-lock option counts as seen only when a watch is given and it is available.
    setScreenLockSeen(watch && watch->available());
    m_screenLockWatch = watch;
    if (!watch)
        return;
    watch->holdOffSleep(m_options.options().lockOnScreenLock);
    // One lock may be heard more than once: idleLock() locks once.
    connect(watch, &ScreenLockWatch::lockRequested, this, [this] {
        // The option is read at each request, so changing it needs no new connection.
        if (m_options.options().lockOnScreenLock)
            idleLock();
    });
}

bool frm_list::lockNow()
{
    // With the session already ended there is nothing to lock, and the teardown succeeds.
    if (m_savePolicy.ended())
        return true;
    // The clipboard is emptied before the save, whether or not the save succeeds.
    m_clipboard->clearIfStillOurs();
    if (auto saved = m_savePolicy.saveOnIdleLock(); !saved) {
        // Nobody is there to answer: no question, and the passwords hide
        // before the failure is shown.
        m_passwordsLocked = true;
        showPasswords(false);
        SavePolicy::showFailure(saved.error);
        // False tells the lock that its teardown failed. The window stays open with its changes,
        // and the passwords stay hidden.
        return false;
    }
    // The other windows close before locked() is emitted.
    Forms::closeAllOtherWindows(this);
    // Before this window closes: a window shown in answer keeps the
    // program from ending with its last window.
    emit locked();
    close();
    return true;
}
