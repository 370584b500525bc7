/*
 * Builds the main window and turns its menus, toolbar, field buttons and Convert button into
 * numbered commands. The constructor creates the gadgets, and InitMainWindow must follow to fill
 * the lists and show the window. Actions made by CommandAction lead to RunCommand, which calls the
 * function for the number and then emits commandRun. Sizes flow one way: the builders record bar
 * heights in bars_, the fonts give rows_, ApplySizeBounds fixes the window height from both, and
 * LayoutMainWindow places the gadgets on each resize event. The Build methods can run again when
 * pictures or icon sizes change.
 */
#include "gui/main_window.h"

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "gui/commands.h"
#include "gui/entry_points.h"
#include "gui/file_filters.h"
#include "gui/font_fit.h"
#include "gui/preferences_dialog.h"
#include "gui/progress_dialog.h"
#include "gui/window_helpers.h"
#include "settings/format_lists.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>

namespace quorvel {

namespace {

QString MenuText(const char* key)
{
    return CatalogueText(QStringLiteral("Menu"), QLatin1String(key));
}

QString GeneralText(const char* key)
{
    return CatalogueText(QStringLiteral("General"), QLatin1String(key));
}

QLabel* TextGadget(QWidget* parent, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

}  // namespace

MainWindow::MainWindow(WindowRecords records, QWidget* parent) : QMainWindow(parent), records_(records)
{
    AppSettings& s = records_.settings;
    setWindowTitle(BuildTitleText());
    // The gadgets do not exist yet, but Qt holds back the resize event of a hidden window until it
    // is shown, so LayoutMainWindow does not run too early.
    resize(s.width, s.height);
    move(s.x, s.y);
    setAcceptDrops(true);

    BuildMenus();
    BuildToolbar();

    statusField_ = new QLabel(this);
    statusBar()->addWidget(statusField_, 1);
    statusBar()->setSizeGripEnabled(true);
    SetStatusText(QString());
    // The layout and the fixed window height both count on this value, so it is taken before
    // ApplySizeBounds runs at the end.
    bars_.status = statusBar()->sizeHint().height();

    // No layouts: the gadgets sit where LayoutMainWindow puts them.
    central_ = new QWidget(this);
    setCentralWidget(central_);
    container_ = new QWidget(central_);
    container_->setGeometry(0, 0, width(), std::max(0, height() - 130));
    // The rows follow what the font and the style need; the default font gives 5, 20, 45, 60, 85, 100.
    auto* inputLabel = TextGadget(container_, GeneralText("Input File"), QRect());
    inputField_ = new QLineEdit(container_);
    auto* folderLabel = TextGadget(container_, GeneralText("Output Folder"), QRect());
    outputFolderList_ = new QComboBox(container_);
    // Typed or pasted as well as picked; what is typed is not added as an item.
    outputFolderList_->setEditable(true);
    // Without this, Return in the field would add the typed text to the list.
    outputFolderList_->setInsertPolicy(QComboBox::NoInsert);
    // The completer exists only once the list is editable, so these calls must come after
    // setEditable. By default it ignores case and completes inside the field, which could turn a
    // typed folder into another one that differs in case or is longer.
    outputFolderList_->completer()->setCaseSensitivity(Qt::CaseSensitive);
    outputFolderList_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    outputFolderList_->setIconSize(QSize(16, 16));
    auto* formatLabel = TextGadget(container_, GeneralText("Output Format"), QRect());
    outputFormatList_ = new QComboBox(container_);
    outputFormatList_->setEditable(false);
    outputFormatList_->setIconSize(QSize(16, 16));
    // Measured after the icon sizes are set, as they count towards the list height, and before
    // BuildFieldButtons, which reads the button rows.
    rows_ = RowsFor(MeasureFields(*inputField_, *outputFolderList_));
    QWidget* const rowGadgets[3][2] = {
        {inputLabel, inputField_}, {folderLabel, outputFolderList_}, {formatLabel, outputFormatList_}};
    for (size_t i = 0; i < 3; ++i) {
        rowGadgets[i][0]->setGeometry(rows_.labels[i]);
        rowGadgets[i][1]->setGeometry(rows_.fields[i]);
    }
    // convertButton_ is not there yet, so this first call leaves out the Tab order; ApplyTabOrder
    // is called below once all the gadgets exist.
    BuildFieldButtons();
    convertButton_ = new QPushButton(container_);
    convertButton_->setGeometry(400, rows_.convertY, 100, 100);
    convertButton_->setIconSize(QSize(64, 64));
    convertButton_->setIcon(records_.images.Icon(records_.registries.buttonImages, QStringLiteral("Convert")));
    // The button shows only a picture, so its name has to come from the tooltip and the accessible
    // name.
    convertButton_->setToolTip(MenuText("Convert"));
    convertButton_->setAccessibleName(MenuText("Convert"));
    // A file dropped on a field goes to the window, not into the text as a URL.
    inputField_->setAcceptDrops(false);
    outputFolderList_->lineEdit()->setAcceptDrops(false);
    ApplyTabOrder();

    noticeLabel_ = TextGadget(central_, QString::fromUtf16(NoticeLine),
                              QRect(10, std::max(0, height() - 70), 350, rows_.noticeHeight));

    // Gadget events come from the user only; filling the lists from code sends none.
    connect(outputFolderList_, &QComboBox::activated, this,
            [this](int) { records_.job.outputFolder = outputFolderList_->currentText(); });
    connect(outputFormatList_, &QComboBox::activated, this, &MainWindow::OutputFormatChosen);
    connect(convertButton_, &QPushButton::clicked, this, [this] { RunCommand(CmdConvert); });
    // Qt sends this on Return as well as when the field loses the focus, so one piece of typing
    // can arrive here twice.
    connect(inputField_, &QLineEdit::editingFinished, this, [this] { TakeTypedInputFile(*this); });

    // Needs the heights of all three bars and the rows, so it comes last.
    ApplySizeBounds();
}

MainWindow::~MainWindow()
{
    // The fields lose the focus while the children go, after this part of the
    // window is gone: their signals must not reach it any more.
    if (inputField_) inputField_->disconnect(this);
    if (outputFolderList_) outputFolderList_->disconnect(this);
}

PreferencesDialog* MainWindow::Preferences() const
{
    return preferences_.data();
}

void MainWindow::EndConversionForShutdown()
{
    if (progress_) progress_->EndForShutdown();
}

QIcon MainWindow::MenuIcon(const char* key) const
{
    return records_.images.Icon(records_.registries.menuIcons, QLatin1String(key));
}

// The number must have a row in the command table, since text and icon are read from it directly.
// The owner decides how long the action lives: toolbar actions go with their bar, while menu
// actions belong to the window and are deleted by BuildMenus. A command in both places has two
// separate actions, so disabling one leaves the other enabled.
QAction* MainWindow::CommandAction(int number, const std::map<QString, int>& icons, QObject* owner)
{
    const CommandRow* row = FindCommand(number);
    auto* action = new QAction(MenuText(row->menuKey), owner);
    action->setIcon(records_.images.Icon(icons, QLatin1String(row->icon)));
    action->setToolTip(MenuText(row->menuKey));
    action->setData(number);
    connect(action, &QAction::triggered, this, [this, number] { RunCommand(number); });
    return action;
}

void MainWindow::BuildMenus()
{
    // Menu actions carry the shortcuts; each key is bound once, here.
    for (auto& [number, action] : menuActions_) delete action;
    menuActions_.clear();
    QMenuBar* bar = new QMenuBar(this);
    // The catalogue's texts with a letter for Alt+letter, chosen per level.
    QStringList titles;
    for (const MenuRow& menuRow : MainMenus()) titles << MenuText(menuRow.titleKey);
    // The letters are chosen over the whole level at once, so the titles are gathered first and
    // then handed out in the same order.
    titles = WithMnemonics(titles, AltShortcutLetters());
    qsizetype title = 0;
    for (const MenuRow& menuRow : MainMenus()) {
        QMenu* menu = bar->addMenu(titles[title++]);
        QStringList texts;
        for (int item : menuRow.items)
            if (item != SeparatorItem) texts << MenuText(FindCommand(item)->menuKey);
        texts = WithMnemonics(texts);
        qsizetype text = 0;
        for (int item : menuRow.items) {
            if (item == SeparatorItem) {
                menu->addSeparator();
                continue;
            }
            QAction* action = CommandAction(item, records_.registries.menuIcons, this);
            // texts has no entry for a separator, so its index moves only here: for the items A,
            // separator, B the third item takes texts[1]. The tooltip set by CommandAction keeps
            // the text without the mnemonic mark.
            action->setText(texts[text++]);
            QList<QKeySequence> keys;
            for (const QString& k : CommandShortcuts(*FindCommand(item))) keys << QKeySequence(k, QKeySequence::PortableText);
            if (!keys.isEmpty()) {
                action->setShortcuts(keys);
                action->setShortcutContext(Qt::WindowShortcut);
            }
            menu->addAction(action);
            menuActions_[item] = action;
        }
    }
    setMenuBar(bar);  // deletes the previous bar
    // The window height is not updated here. The constructor and the theme reload both call
    // BuildToolbar afterwards, and the bounds are set after that with the new value.
    bars_.menu = bar->sizeHint().height();
    // Made once and kept by the window, so it outlives each menu bar; OpenMenuBar looks up the
    // current bar when the key is pressed.
    if (!menuBarKey_) {
        menuBarKey_ = new QAction(this);
        menuBarKey_->setShortcut(QKeySequence(QLatin1String(MenuBarKey), QKeySequence::PortableText));
        menuBarKey_->setShortcutContext(Qt::WindowShortcut);
        connect(menuBarKey_, &QAction::triggered, this, &MainWindow::OpenMenuBar);
        addAction(menuBarKey_);
    }
}

void MainWindow::OpenMenuBar()
{
    const QList<QAction*> titles = menuBar()->actions();
    if (!titles.isEmpty()) menuBar()->setActiveAction(titles.first());
}

void MainWindow::BuildToolbar()
{
    if (toolbar_) {
        // Taken out of the window's layout before it is deleted. Its actions were created with the
        // bar as owner and go with it.
        removeToolBar(toolbar_);
        delete toolbar_;
    }
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("MainToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // Keeps the window's context menu from hiding the toolbar, whose height is part of the fixed
    // window height.
    toolbar_->toggleViewAction()->setEnabled(false);
    const int edge = UiIconSize(records_.settings.uiSize);
    toolbar_->setIconSize(QSize(edge, edge));
    for (int item : MainToolbarItems()) {
        if (item == SeparatorItem) {
            toolbar_->addSeparator();
            continue;
        }
        toolbar_->addAction(CommandAction(item, records_.registries.toolbarIcons, toolbar_));
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);
    bars_.toolbar = toolbar_->sizeHint().height();
    // Another icon size changes the height and width the toolbar needs, so the bounds follow.
    // During construction there is no central widget yet, and the constructor sets the bounds
    // itself.
    if (central_) ApplySizeBounds();
}

void MainWindow::BuildFieldButtons()
{
    size_t i = 0;
    // The rows must come in the order of the fields and match the places in fieldButtons_: index i
    // picks the height here and the field in front of the button in ApplyTabOrder.
    for (const FieldButtonRow& row : FieldButtons()) {
        // On the first run there is nothing to delete; later the new bar takes the place of the
        // old one at the same index.
        delete fieldButtons_[i];
        auto* bar = new QToolBar(container_);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(16, 16));
        bar->setStyleSheet(QStringLiteral("QToolBar { border: none; padding: 0; spacing: 0; }"));
        QAction* action = CommandAction(row.command, records_.registries.menuIcons, bar);
        bar->addAction(action);
        // A toolbar's buttons take no focus; these stand beside their fields in the Tab order.
        if (QWidget* button = bar->widgetForAction(action)) {
            button->setFocusPolicy(Qt::TabFocus);
            button->setAccessibleName(MenuText(FindCommand(row.command)->menuKey));
        }
        bar->setGeometry(364, rows_.fieldButtonY[i], 24, 24);
        // A child added to a window already on screen stays hidden until it is shown, which
        // matters when the theme is reloaded.
        bar->show();
        fieldButtons_[i++] = bar;
    }
    // The third sits further right at creation; LayoutMainWindow aligns it with the others.
    fieldButtons_[2]->move(396, rows_.fieldButtonY[2]);
    // New buttons are not in the old Tab chain, so it is made anew; the first call, from the
    // constructor, comes before the Convert button exists.
    if (convertButton_) ApplyTabOrder();
}

// The index runs from 0 to 2 in field order. The result is the tool button inside the small bar,
// not the bar, since the focus goes to the button; it is valid until BuildFieldButtons runs again.
QWidget* MainWindow::FieldButtonWidget(int index) const
{
    QToolBar* bar = fieldButtons_.at(static_cast<size_t>(index));
    return bar && !bar->actions().isEmpty() ? bar->widgetForAction(bar->actions().first()) : nullptr;
}

void MainWindow::ApplyTabOrder()
{
    // Reading order: each field, then the button beside it, then Convert.
    QWidget* const fields[] = {inputField_, outputFolderList_, outputFormatList_};
    QWidget* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        QWidget* field = fields[i];
        // setTabOrder links just two widgets, so the chain is built pair by pair: input field, its
        // button, folder list, its button, format list, its button, Convert. A missing button is
        // passed over and the field before it links to the next field.
        if (previous) setTabOrder(previous, field);
        previous = field;
        if (QWidget* button = FieldButtonWidget(i)) {
            setTabOrder(previous, button);
            previous = button;
        }
    }
    setTabOrder(previous, convertButton_);
}

void MainWindow::ApplySizeBounds()
{
    const int h = FixedWindowHeight(bars_, rows_);
    // Large toolbar icons widen the window rather than hide buttons behind the overflow.
    const int toolbarWidth = toolbar_ ? toolbar_->sizeHint().width() : 0;
    // Minimum and maximum height are equal, so the user can change only the width.
    setMinimumSize(std::max(MinimumWindowWidth, toolbarWidth), h);
    setMaximumSize(QWIDGETSIZE_MAX, h);
}

void MainWindow::InitMainWindow()
{
    AppSettings& s = records_.settings;
    // The tables are filled first, as the list below reads each format's description from them.
    BuildInputFormats(records_.formats);
    BuildOutputFormats(records_.formats);
    if (s.isMaximized) setWindowState(windowState() | Qt::WindowMaximized);
    if (s.recentOutFolders.isEmpty()) outputFolderList_->addItem(QString());

    outputFormatList_->clear();
    const QStringList& formats = SupportedOutputFormats();
    const QIcon newIcon = MenuIcon("New");
    int selected = 0;
    for (int i = 0; i < formats.size(); ++i) {
        const QString& key = formats[i];
        if (key.isEmpty()) continue;
        // The item carries i, its place in SupportedOutputFormats, because skipped empty keys
        // shift the rows: if only entry 0 is empty, row 0 carries 1. OutputFormatChosen reads it
        // back.
        outputFormatList_->addItem(newIcon, key.toUpper() + QStringLiteral(" (") + records_.formats.Output(key).description + u')', i);
        // This is the row in the list, not i. Without a match the first row is shown and the
        // setting keeps its value.
        if (key == s.outputFormat) selected = outputFormatList_->count() - 1;
    }
    // An empty list has no row to select, hence -1.
    outputFormatList_->setCurrentIndex(outputFormatList_->count() ? selected : -1);

    NewCommand();
    show();
    // A bare X server has no window manager to hand out the focus.
    activateWindow();
    // Lays out the window once more from the event loop, at the size it has after show().
    QCoreApplication::postEvent(this, new QResizeEvent(size(), size()));
    // The screenshot mode sets "T", and its run does not start an update check.
    if (records_.job.runMode != QLatin1String("T")) AutoUpdateCheck(*this);
}

void MainWindow::LayoutMainWindow()
{
    // The layout comes in window coordinates, below the bars, while the gadgets are placed inside
    // the central widget. With a container top of 60, a notice at y 300 is therefore moved to 240.
    const MainLayout l = LayoutFor(size(), bars_, rows_);
    const int top = l.container.top();
    container_->setGeometry(0, 0, l.container.width(), l.container.height());
    for (QWidget* field : {static_cast<QWidget*>(inputField_), static_cast<QWidget*>(outputFolderList_),
                           static_cast<QWidget*>(outputFormatList_)}) {
        // Only the width follows the window; heights and vertical places were set from rows_ and
        // stay.
        field->resize(l.fieldWidth, field->height());
    }
    for (size_t i = 0; i < fieldButtons_.size(); ++i) {
        fieldButtons_[i]->setGeometry(l.fieldButtonX, l.fieldButtonY[i], 24, 24);
    }
    // Here too only the horizontal place changes.
    convertButton_->move(l.convertX, convertButton_->y());
    noticeLabel_->setGeometry(l.notice.translated(0, -top));
    update();
}

// An unknown number does nothing and emits nothing. For the others the signal comes after the
// called function returns, which for the update check means that it may still be running.
void MainWindow::RunCommand(int number)
{
    switch (number) {
    case CmdNew: NewCommand(); break;
    case CmdExit: close(); break;
    case CmdSelectInputFile: SelectInputFile(*this); break;
    case CmdSelectOutputFolder: SelectOutputFolder(*this); break;
    case CmdOutputFormatOptions: OpenPreferences(*this, 3); break;
    case CmdConvert: ConvertFromWindow(*this); break;
    case CmdCustomConverter: ShowConverterSearchDialog(*this); break;
    case CmdPreferences: OpenPreferences(*this, 0); break;
    case CmdManual: {
        // Silent when the manual is not there, as a failing shell open is.
        const QString manual = ManualPath(records_.job.programFolder);
        if (!manual.isEmpty()) OpenWithShell(manual);
        break;
    }
    case CmdSendFeedback: OpenWithShell(FeedbackMailLink()); break;
    case CmdVisitHomepage: OpenWithShell(HomepageAddress()); break;
    case CmdCheckForNewVersion: CheckForUpdates(*this); break;
    case CmdAbout: ShowAboutDialog(*this); break;
    default: return;
    }
    emit commandRun(number);
}

// Brings the window back to its starting state, leaving the chosen output format alone.
// InitMainWindow uses it for the first fill as well.
void MainWindow::NewCommand()
{
    FillOutputFolderList(*this);
    ResetConversionJob(records_.job);
    inputField_->clear();
    // Comes after the fill, because Qt selects the first item added to an empty list. -1 also
    // empties the typed text, and as activated is sent for user choices only, the freshly reset
    // job is not touched.
    outputFolderList_->setCurrentIndex(-1);
    SetStatusText(GeneralText("Ready"));
    inputField_->setFocus();
}

void MainWindow::OutputFormatChosen(int index)
{
    // The row number does not do here, as empty formats have no row; the stored number leads to
    // the key.
    const int entry = outputFormatList_->itemData(index).toInt();
    const QStringList& formats = SupportedOutputFormats();
    if (entry >= 0 && entry < formats.size()) records_.settings.outputFormat = formats[entry];
}

void MainWindow::SetStatusText(const QString& text)
{
    statusField_->setText(text);
}

QString MainWindow::StatusText() const
{
    return statusField_->text();
}

// Gives null for a command without a menu item. The pointer holds only until the next BuildMenus,
// which deletes the actions.
QAction* MainWindow::MenuAction(int number) const
{
    const auto it = menuActions_.find(number);
    return it == menuActions_.end() ? nullptr : it->second;
}

ClosingWindow MainWindow::ClosingState() const
{
    ClosingWindow w;
    // A maximized window that is then minimized can have both states, and the test order makes it
    // count as minimized.
    if (isMinimized()) w.state = WindowState::Minimized;
    else if (isMaximized()) w.state = WindowState::Maximized;
    // The position includes the frame and the size does not, matching what move() and resize()
    // take in the constructor.
    w.framePosition = frameGeometry().topLeft();
    w.inner = size();
    // Wayland tells a client nothing about where its window is.
    w.positionKnown = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return w;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Besides real resizes, the events posted by InitMainWindow and ReloadInterfaceTheme arrive
    // here.
    LayoutMainWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Refused at once, so the cursor says no; the status bar says why.
    const DropPlan plan = PlanDrop(event->mimeData(), records_.formats);
    if (plan.path.isEmpty()) {
        event->ignore();
        SetStatusText(DropStatusText(plan));
        return;
    }
    // With a move, the source might delete its file after the drop; a copy leaves it in place.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // Decided anew from the dropped data with the same rule as on entering, so both steps agree on
    // what is accepted.
    if (PlanDrop(event->mimeData(), records_.formats).path.isEmpty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The data belongs to the drag and is good only during this call.
    HandleDroppedFiles(*this, *event->mimeData());
}

}  // namespace quorvel
