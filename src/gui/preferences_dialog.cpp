#include "gui/preferences_dialog.h"

#include "core/message_catalogue.h"
#include "core/font_faces.h"
#include "engine/format_table.h"
#include "settings/app_settings.h"
#include "settings/format_lists.h"
#include "settings/settings_file.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTimeZone>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kRowHeight = 30;
constexpr int kLabelWidth = 160;
constexpr int kControlX = 170;
constexpr int kPageWidth = 450;
constexpr int kPageHeight = 255;
constexpr int kControlHeight = 22;
constexpr int kScrollBarRoom = 18;

QString Pref(const char* key)
{
    return CatalogueText(QStringLiteral("Preferences"), QString::fromLatin1(key));
}

// The label without its trailing ":", as a screen reader should say it.
QString AccessibleText(const QString& label)
{
    QString t = label;
    if (t.endsWith(u':')) t.chop(1);
    return t;
}

QColor ToQColor(uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

QPixmap Swatch(uint32_t colour, int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(ToQColor(colour));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, width - 1, height - 1);
    return pixmap;
}

constexpr const char* kDateFormat = "yyyy/MM/dd hh:mm";  // the mask %yyyy/%mm/%dd %hh:%ii

QPointer<PreferencesDialog>& OpenInstance()
{
    static QPointer<PreferencesDialog> instance;
    return instance;
}

}  // namespace

// ---------------------------------------------------------------- spin box

SettlingSpinBox::SettlingSpinBox(bool gamma, QWidget* parent) : QSpinBox(parent), gamma_(gamma)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State SettlingSpinBox::validate(QString& input, int&) const
{
    // Anything may be typed; a text that already shows a value in range is final.
    if (gamma_) {
        const int v = GammaHundredthsFromText(input);
        return GammaText(v) == input ? QValidator::Acceptable : QValidator::Intermediate;
    }
    bool ok = false;
    const int v = input.toInt(&ok);
    return ok && v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void SettlingSpinBox::fixup(QString& input) const
{
    input = textFromValue(valueFromText(input));
}

int SettlingSpinBox::valueFromText(const QString& text) const
{
    if (gamma_) return std::clamp(GammaHundredthsFromText(text), minimum(), maximum());
    return ClampedSpinValue(text, minimum(), maximum());
}

QString SettlingSpinBox::textFromValue(int value) const
{
    return gamma_ ? GammaText(value) : QString::number(value);
}

// ---------------------------------------------------------------- hooks

PreferencesHooks DefaultPreferencesHooks()
{
    PreferencesHooks h;
    h.pickColour = [](const QColor& initial, QWidget* parent) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, parent);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    h.pickFont = [](const QString& family, int pointSize, QWidget* parent) -> std::optional<FontChoice> {
        const QString face = InstalledFace(family, QFontDatabase::families());
        QFont initial(face);
        if (pointSize > 0) initial.setPointSize(pointSize);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
        if (!ok) return std::nullopt;
        FontChoice choice;
        // A stand-in confirmed as it was offered keeps the name the list knows.
        choice.family = chosen.family().compare(face, Qt::CaseInsensitive) == 0 ? family : chosen.family();
        choice.pointSize = chosen.pointSize();
        choice.styleFlags = (chosen.bold() ? 256 : 0) | (chosen.italic() ? 512 : 0) |
                            (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0);
        return choice;
    };
    h.askQuestion = [](const QString&, const QString&) { return false; };
    h.save = [](const AppSettings& s) { return SaveSettings(s); };
    return h;
}

// ---------------------------------------------------------------- dialog

PreferencesDialog::PreferencesDialog(AppSettings& settings, const FormatTable& formats,
                                     std::vector<ThemeEntry> themes, PreferencesHooks hooks, int startPage,
                                     QWidget* parent)
    : QDialog(parent), s_(settings), formats_(formats), themes_(ThemeChoices(themes)),
      themesInstalled_(!themes.empty()), hooks_(std::move(hooks)), startPage_(startPage)
{
    setWindowTitle(Pref("Title"));
    setFixedSize(600, 350);

    pageList_ = new QListWidget(this);
    pageList_->setGeometry(5, 5, 120, 295);
    pageList_->setAccessibleName(Pref("Title"));
    // The selection stays highlighted when the list loses the focus.
    QPalette listPalette = pageList_->palette();
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, listPalette.color(QPalette::Active, QPalette::Highlight));
    listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         listPalette.color(QPalette::Active, QPalette::HighlightedText));
    pageList_->setPalette(listPalette);
    for (const PreferencesPage& page : PreferencesPages()) pageList_->addItem(Pref(page.name));

    header_ = new QLabel(this);
    header_->setGeometry(135, 5, kPageWidth, 30);
    header_->setAutoFillBackground(true);
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::Window, Qt::white);
    headerPalette.setColor(QPalette::WindowText, Qt::black);
    header_->setPalette(headerPalette);
    header_->setContentsMargins(8, 0, 8, 0);
    // "MS Shell Dlg" does not exist here; the default face in bold 10 points.
    QFont headerFont = font();
    headerFont.setPointSize(10);
    headerFont.setBold(true);
    header_->setFont(headerFont);

    pages_ = new QStackedWidget(this);
    pages_->setGeometry(135, 40, kPageWidth, kPageHeight);

    rows_.reserve(AllPageRows().size());
    for (int p = 0; p < PageCount; ++p) pages_->addWidget(BuildPage(p));

    const QString dialogGroup = QStringLiteral("Dialog");
    defaultsButton_ = new QPushButton(CatalogueText(dialogGroup, QStringLiteral("Defaults")), this);
    defaultsButton_->setGeometry(5, 315, 80, 25);
    okButton_ = new QPushButton(CatalogueText(dialogGroup, QStringLiteral("OK")), this);
    okButton_->setGeometry(600 - 5 - 80 - 5 - 80, 315, 80, 25);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(CatalogueText(dialogGroup, QStringLiteral("Cancel")), this);
    cancelButton_->setGeometry(600 - 5 - 80, 315, 80, 25);

    connect(pageList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ShowPreferencesPage(row);
    });
    connect(okButton_, &QPushButton::clicked, this, &PreferencesDialog::PressOk);
    connect(defaultsButton_, &QPushButton::clicked, this, &PreferencesDialog::PressDefaults);
    // Cancel, Escape and the close box all end here without storing.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

PreferencesDialog::~PreferencesDialog() = default;

QWidget* PreferencesDialog::BuildPage(int index)
{
    const PreferencesPage& page = PreferencesPages()[static_cast<size_t>(index)];
    auto* holder = new QWidget;
    holder->resize(kPageWidth, kPageHeight);
    holder->setObjectName(QString::fromLatin1(page.name));
    QWidget* content = holder;
    QScrollArea* pageScroller = nullptr;
    int width = kPageWidth;
    if (page.contentHeight > 0) {
        pageScroller = new QScrollArea(holder);
        pageScroller->setGeometry(0, 0, kPageWidth, kPageHeight);
        pageScroller->setFrameShape(QFrame::NoFrame);
        pageScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        width = kPageWidth - kScrollBarRoom;
        content = new QWidget;
        content->setFixedSize(width, page.contentHeight);
        pageScroller->setWidget(content);
    }
    pageWidgets_.push_back(holder);
    pageScrollers_.push_back(pageScroller);

    const int top = BuildRows(content, page.rows, index, 0);
    for (const PagePanel& panel : page.panels) {
        QWidget* panelWidget = nullptr;
        QScrollArea* scroller = nullptr;
        const int height = kPageHeight - top;
        if (panel.contentHeight > 0) {
            scroller = new QScrollArea(content);
            scroller->setGeometry(0, top, width, height);
            scroller->setFrameShape(QFrame::NoFrame);
            scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            panelWidget = new QWidget;
            panelWidget->setFixedSize(width - kScrollBarRoom, panel.contentHeight);
            scroller->setWidget(panelWidget);
        } else {
            panelWidget = new QWidget(content);
            panelWidget->setGeometry(0, top, width, height);
        }
        panelWidget->setObjectName(QString::fromLatin1(panel.name));
        BuildRows(panelWidget, panel.rows, index, 0);
        panels_.push_back({index, &panel, panelWidget, scroller});
    }
    return holder;
}

int PreferencesDialog::BuildRows(QWidget* parent, std::span<const PageRow> rows, int page, int top)
{
    for (const PageRow& row : rows) {
        RowWidgets w;
        w.row = &row;
        w.page = page;
        w.container = new QWidget(parent);
        w.container->setGeometry(0, top, parent->width(), kRowHeight);
        w.label = new QLabel(Pref(row.label), w.container);
        w.label->setGeometry(5, (kRowHeight - kControlHeight) / 2, kLabelWidth - 5, kControlHeight);
        BuildControl(w, w.container);
        if (w.control) {
            w.label->setBuddy(w.control);
            w.control->setAccessibleName(AccessibleText(w.label->text()));
        }
        if (row.hidden) w.container->hide();
        rows_.push_back(w);
        top += kRowHeight;
    }
    return top;
}

void PreferencesDialog::BuildControl(RowWidgets& w, QWidget* c)
{
    const PageRow& row = *w.row;
    const int y = (kRowHeight - kControlHeight) / 2;
    const size_t index = rows_.size();  // this row's place once pushed
    const QString name = AccessibleText(Pref(row.label));
    auto place = [&](QWidget* widget, int x, int width) {
        widget->setGeometry(kControlX + x, y, width, kControlHeight);
        return widget;
    };
    auto dots = [&](int x) {
        auto* b = new QPushButton(QStringLiteral("..."), c);
        place(b, x, 30);
        b->setAccessibleName(name + QStringLiteral(" ..."));
        return b;
    };

    switch (row.kind) {
    case ControlKind::Choice:
    case ControlKind::Language:
    case ControlKind::ThemeList:
    case ControlKind::BitDepth:
    case ControlKind::FormatList: {
        w.combo = new QComboBox(c);
        place(w.combo, 0, 200);
        if (row.kind == ControlKind::Choice) {
            for (const QString& key : RowEntries(row)) w.combo->addItem(Pref(key.toLatin1().constData()));
        } else if (row.kind == ControlKind::Language) {
            w.combo->addItem(QStringLiteral("English"));
        } else if (row.kind == ControlKind::ThemeList) {
            for (const ThemeEntry& t : themes_) w.combo->addItem(t.displayName, t.id);
            // With no theme installed "OK" stores an empty text; with only nameless
            // ones it keeps the theme in use.
            if (themes_.empty()) w.combo->addItem(Pref("None"), themesInstalled_ ? s_.uiTheme : QString());
        } else if (row.kind == ControlKind::BitDepth) {
            w.combo->addItem(Pref("Auto"), 0);
            for (int depth : OutputBitDepths(formats_, QString::fromLatin1(row.format)))
                w.combo->addItem(QString::number(depth), depth);
        } else {
            const bool input = qstrcmp(row.group, "Input") == 0;
            for (const QString& f : input ? SupportedInputFormats() : SupportedOutputFormats())
                w.combo->addItem(hooks_.formatIcon, f.toUpper(), f);
        }
        w.control = w.combo;
        break;
    }
    case ControlKind::Check:
        w.check = new QCheckBox(c);
        place(w.check, 0, 24);
        w.control = w.check;
        break;
    case ControlKind::Number: {
        w.edit = new QLineEdit(c);
        place(w.edit, 0, 80);
        // Digits only when typed; a stored negative offset still shows as it is.
        w.edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), w.edit));
        w.unit = new QComboBox(c);
        place(w.unit, 90, 110);
        if (row.unitKey) {
            w.unit->addItem(Pref("Pixels"));
            w.unit->addItem(Pref("Percent"));
        } else {
            w.unit->addItem(Pref(row.unit));
        }
        w.unit->setAccessibleName(name);
        w.control = w.edit;
        break;
    }
    case ControlKind::SliderSpin:
    case ControlKind::GammaSpin: {
        const bool gamma = row.kind == ControlKind::GammaSpin;
        w.slider = new QSlider(Qt::Horizontal, c);
        place(w.slider, 0, 170);
        w.slider->setRange(row.min + row.offset, row.max + row.offset);
        w.slider->setAccessibleName(name);
        w.spin = new SettlingSpinBox(gamma, c);
        place(w.spin, 180, 70);
        w.spin->setRange(row.min, row.max);
        const int offset = row.offset;
        QSlider* slider = w.slider;
        SettlingSpinBox* spin = w.spin;
        connect(slider, &QSlider::valueChanged, spin, [spin, offset](int v) { spin->setValue(v - offset); });
        connect(spin, &QSpinBox::valueChanged, slider, [slider, offset](int v) { slider->setValue(v + offset); });
        w.control = w.spin;
        break;
    }
    case ControlKind::ColourButton:
        w.button = new QPushButton(c);
        place(w.button, 0, 50);
        w.button->setIconSize(QSize(34, 12));
        w.button->setAccessibleName(name);
        w.edit = new QLineEdit(c);
        place(w.edit, 60, 80);
        w.edit->setReadOnly(true);
        connect(w.button, &QPushButton::clicked, this, [this, index] { PickColourForButton(&rows_[index]); });
        w.control = w.button;
        break;
    case ControlKind::ColourList:
    case ControlKind::FontList:
        w.combo = new QComboBox(c);
        place(w.combo, 0, 200);
        w.combo->setIconSize(QSize(16, 16));
        w.button = dots(210);
        if (row.kind == ControlKind::ColourList)
            connect(w.button, &QPushButton::clicked, this, [this, index] { PickColourForList(&rows_[index]); });
        else
            connect(w.button, &QPushButton::clicked, this, [this, index] { PickFont(&rows_[index]); });
        w.control = w.combo;
        break;
    case ControlKind::Text:
        w.edit = new QLineEdit(c);
        place(w.edit, 0, 240);
        w.control = w.edit;
        break;
    case ControlKind::PictureText:
        w.edit = new QLineEdit(c);
        place(w.edit, 0, 200);
        w.button = dots(210);
        connect(w.button, &QPushButton::clicked, this, [this, index] {
            if (hooks_.selectImage) hooks_.selectImage(rows_[index].edit);
        });
        w.control = w.edit;
        break;
    case ControlKind::Date:
        w.date = new QDateTimeEdit(c);
        place(w.date, 0, 150);
        w.date->setTimeSpec(Qt::UTC);  // the setting holds local fields as seconds
        w.date->setDisplayFormat(QString::fromLatin1(kDateFormat));
        w.control = w.date;
        break;
    }

    // Every change of a controlling control runs the rules again.
    const SettingRow* setting = RowSetting(row);
    for (const DependencyRule& rule : DependencyRules()) {
        if (!setting || FindSetting(QString::fromLatin1(rule.group), QString::fromLatin1(rule.key)) != setting)
            continue;
        if (w.combo) connect(w.combo, &QComboBox::currentIndexChanged, this, [this] { RunDependencyRules(); });
        if (w.check) connect(w.check, &QCheckBox::toggled, this, [this] { RunDependencyRules(); });
        break;
    }
}

PreferencesDialog::RowWidgets* PreferencesDialog::MutableRow(const SettingRow* setting)
{
    if (!setting) return nullptr;
    for (RowWidgets& w : rows_) {
        if (RowSetting(*w.row) == setting) return &w;
    }
    return nullptr;
}

const PreferencesDialog::RowWidgets* PreferencesDialog::Row(const QString& group, const QString& key) const
{
    const SettingRow* setting = FindSetting(group, key);
    if (!setting) return nullptr;
    for (const RowWidgets& w : rows_) {
        if (RowSetting(*w.row) == setting) return &w;
    }
    return nullptr;
}

QWidget* PreferencesDialog::Panel(PageIndex page, const QString& name) const
{
    for (const PanelWidgets& p : panels_) {
        if (p.page == static_cast<int>(page) && name == QLatin1String(p.panel->name)) return p.widget;
    }
    return nullptr;
}

QScrollArea* PreferencesDialog::ScrollerOf(PageIndex page, const QString& panel) const
{
    if (panel.isEmpty()) return pageScrollers_[static_cast<size_t>(page)];
    for (const PanelWidgets& p : panels_) {
        if (p.page == static_cast<int>(page) && panel == QLatin1String(p.panel->name)) return p.scroller;
    }
    return nullptr;
}

QWidget* PreferencesDialog::PageWidget(int index) const
{
    return pageWidgets_.at(static_cast<size_t>(index));
}

void PreferencesDialog::SetSwatch(QPushButton* button, uint32_t colour)
{
    button->setIcon(QIcon(Swatch(colour, 34, 12)));
}

void PreferencesDialog::AddColourEntry(QComboBox* combo, uint32_t colour)
{
    combo->addItem(QIcon(Swatch(colour, 16, 16)), ColourName(ColourToHex(colour)), colour);
}

void PreferencesDialog::FillRow(RowWidgets& w)
{
    const PageRow& row = *w.row;
    const SettingRow* setting = RowSetting(row);
    switch (row.kind) {
    case ControlKind::Choice:
        w.combo->setCurrentIndex(setting ? static_cast<int>(SettingNumber(s_, *setting)) : 0);
        if (w.combo->currentIndex() >= w.combo->count()) w.combo->setCurrentIndex(-1);
        break;
    case ControlKind::Language:
        w.combo->setCurrentIndex(0);
        break;
    case ControlKind::ThemeList: {
        const int at = w.combo->findData(s_.uiTheme);
        w.combo->setCurrentIndex(at >= 0 ? at : 0);
        break;
    }
    case ControlKind::BitDepth: {
        std::vector<int> depths = OutputBitDepths(formats_, QString::fromLatin1(row.format));
        w.combo->setCurrentIndex(BitDepthIndex(depths, static_cast<int32_t>(SettingNumber(s_, *setting))));
        break;
    }
    case ControlKind::FormatList: {
        const int at = w.combo->findData(SettingText(s_, *setting));
        w.combo->setCurrentIndex(at >= 0 ? at : 0);
        break;
    }
    case ControlKind::Check:
        w.check->setChecked(SettingNumber(s_, *setting) == 1);
        break;
    case ControlKind::Number:
        w.edit->setText(QString::number(SettingNumber(s_, *setting)));
        if (const SettingRow* unit = RowUnitSetting(row)) {
            const int u = static_cast<int>(SettingNumber(s_, *unit));
            w.unit->setCurrentIndex(u >= 0 && u < w.unit->count() ? u : -1);
        } else {
            w.unit->setCurrentIndex(0);
        }
        break;
    case ControlKind::SliderSpin:
        w.spin->setValue(static_cast<int>(std::clamp<int64_t>(SettingNumber(s_, *setting), row.min, row.max)));
        w.slider->setValue(w.spin->value() + row.offset);
        break;
    case ControlKind::GammaSpin:
        w.spin->setValue(GammaHundredthsFromSetting(SettingFloat(s_, *setting)));
        w.slider->setValue(w.spin->value());
        break;
    case ControlKind::ColourButton: {
        const uint32_t colour = HexToColour(SettingText(s_, *setting));
        SetSwatch(w.button, colour);
        w.edit->setText(ColourToHex(colour));
        break;
    }
    case ControlKind::ColourList: {
        const SettingRow* list = RowListSetting(row);
        w.combo->clear();
        for (const QString& entry : SplitListSetting(SettingText(s_, *list))) AddColourEntry(w.combo, HexToColour(entry));
        const int at = FindColourEntry(SplitListSetting(SettingText(s_, *list)), HexToColour(SettingText(s_, *setting)));
        w.combo->setCurrentIndex(at >= 0 ? at : 0);
        break;
    }
    case ControlKind::FontList: {
        const SettingRow* list = RowListSetting(row);
        if (SettingText(s_, *list).trimmed().isEmpty()) SetSettingText(s_, *list, SettingText(s_, *setting));
        const QStringList names = SplitListSetting(SettingText(s_, *list));
        w.combo->clear();
        w.combo->addItems(names);
        int at = FindFontEntry(names, SettingText(s_, *setting));
        if (at < 0) at = FindFontEntryIgnoringCase(names, SettingText(s_, *setting).trimmed());
        w.combo->setCurrentIndex(at >= 0 ? at : 0);
        break;
    }
    case ControlKind::Text:
    case ControlKind::PictureText:
        w.edit->setText(SettingText(s_, *setting));
        break;
    case ControlKind::Date:
        w.filledDate = static_cast<int32_t>(SettingNumber(s_, *setting));
        w.date->setDateTime(QDateTime::fromSecsSinceEpoch(w.filledDate, Qt::UTC));
        break;
    }
}

void PreferencesDialog::StoreRow(const RowWidgets& w)
{
    const PageRow& row = *w.row;
    const SettingRow* setting = RowSetting(row);
    if (!setting) return;
    switch (row.kind) {
    case ControlKind::Choice:
        // An out-of-range value shows no entry and stays as it was.
        if (w.combo->currentIndex() >= 0) SetSettingNumber(s_, *setting, w.combo->currentIndex());
        break;
    case ControlKind::Language:
        SetSettingText(s_, *setting, QStringLiteral("en"));
        break;
    case ControlKind::ThemeList:
        break;
    case ControlKind::BitDepth:
        SetSettingNumber(s_, *setting,
                         BitDepthValue(OutputBitDepths(formats_, QString::fromLatin1(row.format)), w.combo->currentIndex()));
        break;
    case ControlKind::FormatList:
        if (w.combo->currentIndex() >= 0) SetSettingText(s_, *setting, w.combo->currentData().toString());
        break;
    case ControlKind::Check:
        SetSettingNumber(s_, *setting, w.check->isChecked() ? 1 : 0);
        break;
    case ControlKind::Number:
        SetSettingNumber(s_, *setting, LeadingInteger(w.edit->text()));
        if (const SettingRow* unit = RowUnitSetting(row)) {
            if (w.unit->currentIndex() >= 0) SetSettingNumber(s_, *unit, w.unit->currentIndex());
        }
        break;
    case ControlKind::SliderSpin:
        SetSettingNumber(s_, *setting, w.spin->value());
        break;
    case ControlKind::GammaSpin:
        SetSettingFloat(s_, *setting, GammaFromHundredths(w.spin->value()));
        break;
    case ControlKind::ColourButton:
        SetSettingText(s_, *setting, ColourToHex(HexToColour(w.edit->text())));
        break;
    case ControlKind::ColourList:
        if (w.combo->currentIndex() >= 0)
            SetSettingText(s_, *setting, ColourToHex(w.combo->currentData().toUInt()));
        break;
    case ControlKind::FontList:
        if (w.combo->currentIndex() >= 0) SetSettingText(s_, *setting, w.combo->currentText());
        break;
    case ControlKind::Text:
    case ControlKind::PictureText:
        SetSettingText(s_, *setting, CleanText(w.edit->text()));
        break;
    case ControlKind::Date: {
        QDateTime shown = w.date->dateTime();
        shown.setTime(QTime(shown.time().hour(), shown.time().minute()));
        SetSettingNumber(s_, *setting, StoredDate(w.filledDate, static_cast<int32_t>(shown.toSecsSinceEpoch())));
        break;
    }
    }
}

void PreferencesDialog::RunDependencyRules()
{
    for (const DependencyRule& rule : DependencyRules()) {
        RowWidgets* controller = MutableRow(FindSetting(QString::fromLatin1(rule.group), QString::fromLatin1(rule.key)));
        if (!controller) continue;
        if (rule.effect == RuleEffect::ShowFormatPanel) {
            const QString format = controller->combo->currentData().toString();
            for (const PanelWidgets& p : panels_) {
                if (p.page != static_cast<int>(rule.page)) continue;
                QWidget* shown = p.scroller ? static_cast<QWidget*>(p.scroller) : p.widget;
                shown->setVisible(format == QLatin1String(p.panel->name));
            }
            continue;
        }
        const int value = controller->check ? (controller->check->isChecked() ? 1 : 0) : controller->combo->currentIndex();
        const bool on = RuleTargetsOn(rule, value);
        for (const SettingRow* target : RuleTargetRows(rule)) {
            RowWidgets* t = MutableRow(target);
            if (!t) continue;
            if (rule.effect == RuleEffect::Enable) t->container->setEnabled(on);
            else t->container->setVisible(on && !t->row->hidden);
        }
        for (const char* name : rule.panels) {
            for (const PanelWidgets& p : panels_) {
                if (p.page != static_cast<int>(rule.page) || qstrcmp(p.panel->name, name) != 0) continue;
                QWidget* shown = p.scroller ? static_cast<QWidget*>(p.scroller) : p.widget;
                shown->setVisible(on);
            }
        }
    }
}

void PreferencesDialog::FillPreferences()
{
    for (RowWidgets& w : rows_) FillRow(w);
    RunDependencyRules();
    const int start = startPage_ >= 0 && startPage_ < PageCount ? startPage_ : 0;
    pageList_->setCurrentRow(start);
    ShowPreferencesPage(start);
}

InterfaceChange PreferencesDialog::ChangeAgainst(const AppSettings& s) const
{
    const RowWidgets* size = Row(QStringLiteral("Interface"), QStringLiteral("UI Size"));
    const RowWidgets* theme = Row(QStringLiteral("Interface"), QStringLiteral("UI Theme"));
    return InterfaceChangeFor(size->combo->currentIndex() >= 0 ? size->combo->currentIndex() : s.uiSize, s.uiSize,
                              theme->combo->currentData().toString(), s.uiTheme);
}

void PreferencesDialog::StorePreferences()
{
    change_ = ChangeAgainst(s_);
    for (const RowWidgets& w : rows_) StoreRow(w);
    const RowWidgets* theme = Row(QStringLiteral("Interface"), QStringLiteral("UI Theme"));
    if (theme->combo->currentIndex() >= 0) s_.uiTheme = theme->combo->currentData().toString();
    const RowWidgets* gamma = Row(QStringLiteral("Adjustment"), QStringLiteral("Image Gamma"));
    s_.doImageColorCorrection =
        ColourCorrectionFlag(s_.imageBrightness, s_.imageContrast, gamma->spin->value(), s_.imageInvert != 0);
}

void PreferencesDialog::ShowPreferencesPage(int index)
{
    if (index < 0 || index >= PageCount) return;
    currentPage_ = index;
    header_->setText(Pref(PreferencesPages()[static_cast<size_t>(index)].name));
    pages_->setCurrentIndex(index);
    if (pageList_->currentRow() != index) pageList_->setCurrentRow(index);
}

void PreferencesDialog::PressOk()
{
    StorePreferences();
    if (hooks_.save) hooks_.save(s_);
    if (hooks_.applyInterfaceChange) hooks_.applyInterfaceChange(change_);
    change_ = InterfaceChange::None;
    accept();
}

void PreferencesDialog::PressDefaults()
{
    const QString msg = QStringLiteral("Msg");
    if (!hooks_.askQuestion ||
        !hooks_.askQuestion(CatalogueText(msg, QStringLiteral("Reset to Defaults")),
                            CatalogueText(msg, QStringLiteral("Ask reset to defaults"))))
        return;
    DesktopSize desktop;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) desktop = {screen->size().width(), screen->size().height()};
    ResetSettings(s_, false, desktop);
    change_ = ChangeAgainst(s_);
    if (hooks_.save) hooks_.save(s_);
    if (hooks_.applyInterfaceChange) hooks_.applyInterfaceChange(change_);
    change_ = InterfaceChange::None;
    accept();
}

void PreferencesDialog::PickColourForButton(RowWidgets* w)
{
    if (!hooks_.pickColour) return;
    const uint32_t current = HexToColour(w->edit->text());
    const std::optional<QColor> chosen = hooks_.pickColour(ToQColor(current), this);
    if (!chosen || FromQColor(*chosen) == current) return;
    SetSwatch(w->button, FromQColor(*chosen));
    w->edit->setText(ColourToHex(FromQColor(*chosen)));
}

void PreferencesDialog::PickColourForList(RowWidgets* w)
{
    if (!hooks_.pickColour) return;
    const uint32_t current = w->combo->currentIndex() >= 0 ? w->combo->currentData().toUInt() : 0;
    const std::optional<QColor> chosen = hooks_.pickColour(ToQColor(current), this);
    if (!chosen) return;
    const uint32_t colour = FromQColor(*chosen);
    const SettingRow* list = RowListSetting(*w->row);
    if (FindColourEntry(SplitListSetting(SettingText(s_, *list)), colour) < 0) {
        // The list setting grows at once, whether the dialog ends with OK or not.
        AddColourEntry(w->combo, colour);
        SetSettingText(s_, *list, AppendListEntry(SettingText(s_, *list), ColourToHex(colour)));
    }
    w->combo->setCurrentIndex(w->combo->findData(colour));
}

void PreferencesDialog::PickFont(RowWidgets* w)
{
    if (!hooks_.pickFont) return;
    const RowWidgets* size = Row(QStringLiteral("Watermark"), QStringLiteral("Font Size"));
    const std::optional<FontChoice> chosen = hooks_.pickFont(w->combo->currentText(), LeadingInteger(size->edit->text()), this);
    if (!chosen) return;
    QString name = chosen->family;
    name.remove(u',');
    const SettingRow* list = RowListSetting(*w->row);
    if (FindFontEntry(SplitListSetting(SettingText(s_, *list)), name) < 0) {
        w->combo->addItem(name);
        SetSettingText(s_, *list, AppendListEntry(SettingText(s_, *list), name));
    }
    QStringList shown;
    for (int i = 0; i < w->combo->count(); ++i) shown.append(w->combo->itemText(i));
    w->combo->setCurrentIndex(FindFontEntryIgnoringCase(shown, name));
    size->edit->setText(QString::number(chosen->pointSize));
    const int style = FontStyleIndexFromFlags(chosen->styleFlags);
    if (style >= 0) Row(QStringLiteral("Watermark"), QStringLiteral("Font Style"))->combo->setCurrentIndex(style);
}

// ---------------------------------------------------------------- opening

int& PreferencesStartPage()
{
    static int page = 0;
    return page;
}

void ClosePreferences(PreferencesDialog* dialog, QWidget* owner)
{
    dialog->hide();
    dialog->deleteLater();
    if (OpenInstance() == dialog) OpenInstance() = nullptr;
    if (owner) {
        owner->activateWindow();
        owner->setFocus();
    }
}

PreferencesDialog* OpenPreferencesDialogInstance()
{
    return OpenInstance().data();
}

PreferencesDialog* OpenPreferencesDialog(QWidget* owner, AppSettings& settings, const FormatTable& formats,
                                         std::vector<ThemeEntry> themes, PreferencesHooks hooks)
{
    if (PreferencesDialog* open = OpenInstance().data()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* dialog = new PreferencesDialog(settings, formats, std::move(themes), std::move(hooks),
                                         PreferencesStartPage(), owner);
    PreferencesStartPage() = 0;
    // Modal to the window, as disabling it would be; the window gets the focus back.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->FillPreferences();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, owner = QPointer<QWidget>(owner)] {
        ClosePreferences(dialog, owner);
    });
    OpenInstance() = dialog;
    if (owner) {
        const QPoint centre = owner->frameGeometry().center();
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->show();
    dialog->activateWindow();
    dialog->PageList()->setFocus();
    return dialog;
}

}  // namespace quorvel
