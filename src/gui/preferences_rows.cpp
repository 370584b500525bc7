/*
 * Turns one PageRow of the page tables into a strip of widgets that shows a setting, lets it be
 * edited and writes it back. MakePreferenceRow picks the class by the row's kind, Build creates
 * the widgets at fixed coordinates, Link reports table entries that lead nowhere, Fill copies
 * AppSettings into the widgets and Store copies them back. Build has to come first, because the
 * other steps use the pointers it sets. Edits stay in the widgets until Store, except that the
 * colour and font lists extend their list setting at once.
 */
#include "gui/preferences_rows.h"

#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "settings/app_settings.h"
#include "settings/format_lists.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTimeZone>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kRowHeight = 30;
// The label starts at 5 and ends at this x, so 10 pixels stay free before the controls at 170.
constexpr int kLabelWidth = 160;
constexpr int kControlX = 170;
constexpr int kControlHeight = 22;
constexpr const char* kDateFormat = "yyyy/MM/dd hh:mm";  // the mask %yyyy/%mm/%dd %hh:%ii

// The label without its trailing ":", as a screen reader should say it.
QString AccessibleText(const QString& label)
{
    QString t = label;
    if (t.endsWith(u':')) t.chop(1);
    return t;
}

// Colours are packed with red in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255,
// the reverse of the usual RRGGBB reading.
QColor ToQColor(uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The inverse of ToQColor. Alpha is dropped, so two colours that differ only in alpha pack to the
// same number.
uint32_t FromQColor(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

QIcon Swatch(uint32_t colour, int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(ToQColor(colour));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the size given, so 33 by 11 just fills a
    // swatch of 34 by 12; the full size would lose the right and bottom edges.
    painter.drawRect(0, 0, width - 1, height - 1);
    // Painting has to be finished before the icon takes the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// The wheel over a list, spin box or slider that has no focus scrolls the page
// around it instead of changing the value under the pointer.
class WheelToPage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel) return false;
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (!widget || widget->hasFocus()) return false;
        event->ignore();  // on to the parents, up to the scroll area
        // True keeps the event from the watched widget, which would otherwise change its value;
        // the focused case above returns false and works as usual.
        return true;
    }
};

}  // namespace

QString PreferencesText(const char* key)
{
    return CatalogueText(QStringLiteral("Preferences"), QString::fromLatin1(key));
}

// ---------------------------------------------------------------- spin box

SettlingSpinBox::SettlingSpinBox(bool gamma, QWidget* parent) : QSpinBox(parent), gamma_(gamma)
{
    // Applies when fixup leaves a text that is still not acceptable: the box then goes to the
    // nearest value instead of back to the previous one.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// Never answers Invalid, which would make the box refuse the keystroke. Intermediate texts are
// settled by fixup when editing ends.
QValidator::State SettlingSpinBox::validate(QString& input, int&) const
{
    // Anything may be typed; a text that already shows a value in range is final.
    if (gamma_) {
        const int v = GammaHundredthsFromText(input);
        // Only the exact spelling GammaText writes is acceptable; any other spelling of the same
        // value stays intermediate until fixup rewrites it.
        return GammaText(v) == input ? QValidator::Acceptable : QValidator::Intermediate;
    }
    bool ok = false;
    const int v = input.toInt(&ok);
    return ok && v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

// Goes from text to value and back, so what remains is in range and spelled the way textFromValue
// spells it.
void SettlingSpinBox::fixup(QString& input) const
{
    input = textFromValue(valueFromText(input));
}

int SettlingSpinBox::valueFromText(const QString& text) const
{
    // Gamma boxes count in hundredths, and minimum and maximum are hundredths too, so the clamp
    // compares like with like.
    if (gamma_) return std::clamp(GammaHundredthsFromText(text), minimum(), maximum());
    return ClampedSpinValue(text, minimum(), maximum());
}

QString SettlingSpinBox::textFromValue(int value) const
{
    return gamma_ ? GammaText(value) : QString::number(value);
}

// ---------------------------------------------------------------- finding rows

PreferenceRow* RowFinder::Find(const SettingRow* setting) const
{
    // Rows that store nothing have a null setting as well, so a null argument would match the
    // first of them.
    if (!setting) return nullptr;
    for (const auto& row : rows_) {
        // Compares addresses, not names: FindSetting and RowSetting must return the same table
        // entry for the same setting.
        if (row->Setting() == setting) return row.get();
    }
    return nullptr;
}

PreferenceRow* RowFinder::Find(const char* group, const char* key) const
{
    if (!group || !key) return nullptr;
    return Find(FindSetting(QString::fromLatin1(group), QString::fromLatin1(key)));
}

// ---------------------------------------------------------------- every row

PreferenceRow::PreferenceRow(const PageRow& row, const SettingRow* setting, int page, const RowContext& context)
    : row_(row), setting_(setting), page_(page), context_(context)
{
}

PreferenceRow::~PreferenceRow() = default;

// Returns the problems found, empty when the row is usable. Most rows dereference setting_ in Fill
// and Store without a check, so a missing setting has to show up here.
QStringList PreferenceRow::Link(const RowFinder&)
{
    if (setting_) return {};
    return {QStringLiteral("%1: no setting %2/%3").arg(QLatin1String(row_.label), QLatin1String(row_.group ? row_.group : ""),
                                                     QLatin1String(row_.key ? row_.key : ""))};
}

void PreferenceRow::Build(QWidget* parent, int top)
{
    container_ = new QWidget(parent);
    // There is no layout: the container takes the parent's width once, so the parent needs its
    // final width before this call.
    container_->setGeometry(0, top, parent->width(), kRowHeight);
    label_ = new QLabel(PreferencesText(row_.label), container_);
    label_->setGeometry(5, (kRowHeight - kControlHeight) / 2, kLabelWidth - 5, kControlHeight);
    // BuildControls must return a widget, the row's main control: it becomes the label's buddy and
    // carries the accessible name, and it is used below without a null check.
    control_ = BuildControls(container_);
    // One filter serves all controls of the row and belongs to the container, so it goes when they
    // go.
    auto* wheel = new WheelToPage(container_);
    for (QWidget* w : container_->findChildren<QWidget*>()) {
        if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QAbstractSlider*>(w))
            continue;
        // Not focused by the wheel either: a page scrolled past a list must not land in it.
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(wheel);
    }
    label_->setBuddy(control_);
    control_->setAccessibleName(AccessibleText(label_->text()));
    // Hidden only after everything is built, so Fill, Store and lookups by other rows work on a
    // hidden row like on a shown one.
    if (row_.hidden) container_->hide();
}

// Here x counts from the start of the control column, so 0 lands at 170 in the row. The control is
// centred vertically: (30 - 22) / 2 leaves 4 pixels above and below.
template <class W>
W* PreferenceRow::Place(W* widget, int x, int width) const
{
    widget->setGeometry(kControlX + x, (kRowHeight - kControlHeight) / 2, width, kControlHeight);
    return widget;
}

QString PreferenceRow::AccessibleName() const
{
    return AccessibleText(PreferencesText(row_.label));
}

QPushButton* PreferenceRow::DotsButton(QWidget* container, int x) const
{
    auto* b = Place(new QPushButton(QStringLiteral("..."), container), x, 30);
    // Three dots mean nothing when read aloud, so the row's label goes in front of them.
    b->setAccessibleName(AccessibleName() + QStringLiteral(" ..."));
    return b;
}

// ---------------------------------------------------------------- lists

QWidget* ListRow::BuildControls(QWidget* container)
{
    combo_ = Place(new QComboBox(container), 0, 200);
    return combo_;
}

QWidget* ChoiceRow::BuildControls(QWidget* container)
{
    ListRow::BuildControls(container);
    // The position of an entry is the number that gets stored, so reordering the entries in the
    // page table changes the meaning of saved settings.
    for (const QString& key : RowEntries(row_)) combo_->addItem(PreferencesText(key.toLatin1().constData()));
    return combo_;
}

void ChoiceRow::Fill(AppSettings& s)
{
    combo_->setCurrentIndex(setting_ ? static_cast<int>(SettingNumber(s, *setting_)) : 0);
    // A stored number beyond the entries, such as 7 in a list of three, has to end as -1, the mark
    // by which Store knows to leave the setting alone.
    if (combo_->currentIndex() >= combo_->count()) combo_->setCurrentIndex(-1);
}

void ChoiceRow::Store(AppSettings& s) const
{
    // An out-of-range value shows no entry and stays as it was.
    if (combo_->currentIndex() >= 0) SetSettingNumber(s, *setting_, combo_->currentIndex());
}

QStringList ChoiceRow::Link(const RowFinder&)
{
    // A choice without a setting offers its entries and stores nothing.
    if (setting_ || !row_.group) return {};
    return {QStringLiteral("%1: no setting %2/%3").arg(QLatin1String(row_.label), QLatin1String(row_.group),
                                                     QLatin1String(row_.key ? row_.key : ""))};
}

int ChoiceRow::RuleValue() const
{
    return combo_->currentIndex();
}

void ChoiceRow::WhenRuleValueChanges(QObject* context, std::function<void()> run) const
{
    // The connection ends with context. Qt signals only a real change of index, so a Fill that
    // selects the same entry again does not call run, and the caller has to apply its rules once
    // by itself.
    QObject::connect(combo_, &QComboBox::currentIndexChanged, context, [run = std::move(run)] { run(); });
}

QWidget* LanguageRow::BuildControls(QWidget* container)
{
    ListRow::BuildControls(container);
    combo_->addItem(QStringLiteral("English"));
    return combo_;
}

void LanguageRow::Fill(AppSettings&)
{
    combo_->setCurrentIndex(0);
}

void LanguageRow::Store(AppSettings& s) const
{
    // Writes the one fixed value whatever the setting held before.
    SetSettingText(s, *setting_, QStringLiteral("en"));
}

QWidget* ThemeRow::BuildControls(QWidget* container)
{
    ListRow::BuildControls(container);
    // The built-in icons are a choice beside the installed themes: an empty "UI Theme".
    combo_->addItem(PreferencesText("None"), QString());
    for (const ThemeEntry& t : context_.themes) combo_->addItem(t.displayName, t.id);
    return combo_;
}

void ThemeRow::Fill(AppSettings& s)
{
    const QString current = SettingText(s, *setting_);
    int at = combo_->findData(current);
    // A theme in use that the list leaves out (it has no name) is offered by
    // its id, so that "OK" keeps it.
    if (at < 0) {
        // The added entry stays in the list, so a later Fill with the same theme finds it and adds
        // no second one.
        combo_->addItem(current, current);
        at = combo_->count() - 1;
    }
    combo_->setCurrentIndex(at);
}

void ThemeRow::Store(AppSettings& s) const
{
    // The id kept as item data is stored, not the display name shown in the list.
    if (combo_->currentIndex() >= 0) SetSettingText(s, *setting_, combo_->currentData().toString());
}

QWidget* BitDepthRow::BuildControls(QWidget* container)
{
    ListRow::BuildControls(container);
    // The depths are kept because Fill and Store translate through them. "Auto" takes entry 0, so
    // depths_[i] sits at entry i + 1: with depths 8 and 24, entry 2 is 24. The order of the
    // entries and of depths_ must stay in step.
    depths_ = OutputBitDepths(context_.formats, QString::fromLatin1(row_.format));
    combo_->addItem(PreferencesText("Auto"), 0);
    for (int depth : depths_) combo_->addItem(QString::number(depth), depth);
    return combo_;
}

void BitDepthRow::Fill(AppSettings& s)
{
    combo_->setCurrentIndex(BitDepthIndex(depths_, static_cast<int32_t>(SettingNumber(s, *setting_))));
}

void BitDepthRow::Store(AppSettings& s) const
{
    SetSettingNumber(s, *setting_, BitDepthValue(depths_, combo_->currentIndex()));
}

QWidget* FormatListRow::BuildControls(QWidget* container)
{
    ListRow::BuildControls(container);
    // Any group other than "Input" gets the output formats. The upper-case name is for show only;
    // the data keeps the spelling that Fill looks up and Store writes.
    const bool input = qstrcmp(row_.group, "Input") == 0;
    for (const QString& f : input ? SupportedInputFormats() : SupportedOutputFormats())
        combo_->addItem(context_.hooks.formatIcon, f.toUpper(), f);
    return combo_;
}

void FormatListRow::Fill(AppSettings& s)
{
    const int at = combo_->findData(SettingText(s, *setting_));
    // An unknown format selects the first entry, so unlike a choice row the next Store replaces
    // the setting with that first format.
    combo_->setCurrentIndex(at >= 0 ? at : 0);
}

void FormatListRow::Store(AppSettings& s) const
{
    if (combo_->currentIndex() >= 0) SetSettingText(s, *setting_, combo_->currentData().toString());
}

QString FormatListRow::SelectedFormat() const
{
    return combo_->currentData().toString();
}

void FormatListRow::WhenFormatChanges(QObject* context, std::function<void()> run) const
{
    QObject::connect(combo_, &QComboBox::currentIndexChanged, context, [run = std::move(run)] { run(); });
}

// ---------------------------------------------------------------- check box, number

QWidget* CheckRow::BuildControls(QWidget* container)
{
    check_ = Place(new QCheckBox(container), 0, 24);
    return check_;
}

void CheckRow::Fill(AppSettings& s)
{
    // Only exactly 1 counts as checked: a stored 2 shows as unchecked and is written back as 0.
    check_->setChecked(SettingNumber(s, *setting_) == 1);
}

void CheckRow::Store(AppSettings& s) const
{
    SetSettingNumber(s, *setting_, check_->isChecked() ? 1 : 0);
}

int CheckRow::RuleValue() const
{
    return check_->isChecked() ? 1 : 0;
}

void CheckRow::WhenRuleValueChanges(QObject* context, std::function<void()> run) const
{
    QObject::connect(check_, &QCheckBox::toggled, context, [run = std::move(run)] { run(); });
}

QWidget* NumberRow::BuildControls(QWidget* container)
{
    edit_ = Place(new QLineEdit(container), 0, 80);
    // Digits only when typed; a stored negative offset still shows as it is.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    unit_ = Place(new QComboBox(container), 90, 110);
    // With a unitKey the entry's position is the stored unit, 0 for pixels and 1 for percent.
    // Otherwise the list holds one fixed unit and stores nothing.
    if (row_.unitKey) {
        unit_->addItem(PreferencesText("Pixels"));
        unit_->addItem(PreferencesText("Percent"));
    } else {
        unit_->addItem(PreferencesText(row_.unit));
    }
    unit_->setAccessibleName(AccessibleName());
    return edit_;
}

void NumberRow::Fill(AppSettings& s)
{
    edit_->setText(QString::number(SettingNumber(s, *setting_)));
    if (const SettingRow* unit = RowUnitSetting(row_)) {
        const int u = static_cast<int>(SettingNumber(s, *unit));
        // A stored unit with no entry shows as no selection, and Store then leaves it as it was.
        unit_->setCurrentIndex(u >= 0 && u < unit_->count() ? u : -1);
    } else {
        unit_->setCurrentIndex(0);
    }
}

void NumberRow::Store(AppSettings& s) const
{
    SetSettingNumber(s, *setting_, LeadingInteger(edit_->text()));
    if (const SettingRow* unit = RowUnitSetting(row_)) {
        if (unit_->currentIndex() >= 0) SetSettingNumber(s, *unit, unit_->currentIndex());
    }
}

// ---------------------------------------------------------------- sliders

QWidget* SpinRow::BuildSpin(QWidget* container, bool gamma)
{
    slider_ = Place(new QSlider(Qt::Horizontal, container), 0, 170);
    // The slider runs over the spin range moved by the offset: a range of -100 to 100 with offset
    // 100 gives a slider from 0 to 200, and a spin value of -30 sits at 70.
    slider_->setRange(row_.min + row_.offset, row_.max + row_.offset);
    slider_->setAccessibleName(AccessibleName());
    spin_ = Place(new SettlingSpinBox(gamma, container), 180, 70);
    spin_->setRange(row_.min, row_.max);
    const int offset = row_.offset;
    QSlider* slider = slider_;
    SettlingSpinBox* spin = spin_;
    // The two connections call each other but come to rest, since setValue with the present value
    // sends no signal: slider 70 sets the spin box to -30, which sets the slider to 70 again, and
    // nothing changes.
    QObject::connect(slider, &QSlider::valueChanged, spin, [spin, offset](int v) { spin->setValue(v - offset); });
    QObject::connect(spin, &QSpinBox::valueChanged, slider, [slider, offset](int v) { slider->setValue(v + offset); });
    return spin_;
}

void SliderSpinRow::Fill(AppSettings& s)
{
    // The clamp works on 64 bits before the cast, so a huge stored number ends at the limit
    // instead of wrapping to some other value.
    spin_->setValue(static_cast<int>(std::clamp<int64_t>(SettingNumber(s, *setting_), row_.min, row_.max)));
    // Needed although the two are connected: a new spin box already at 0 sends no signal when
    // filled with 0, and with offset 100 the slider would stay at 0 instead of moving to 100.
    slider_->setValue(spin_->value() + row_.offset);
}

void SliderSpinRow::Store(AppSettings& s) const
{
    SetSettingNumber(s, *setting_, spin_->value());
}

void GammaRow::Fill(AppSettings& s)
{
    spin_->setValue(GammaHundredthsFromSetting(SettingFloat(s, *setting_)));
    // No offset is added here, so a gamma row must leave its offset at 0 in the page table.
    slider_->setValue(spin_->value());
}

void GammaRow::Store(AppSettings& s) const
{
    // The spin box holds whole hundredths, so finer digits of a stored gamma do not survive a Fill
    // and Store.
    SetSettingFloat(s, *setting_, GammaFromHundredths(spin_->value()));
}

// ---------------------------------------------------------------- colours

QWidget* ColourButtonRow::BuildControls(QWidget* container)
{
    button_ = Place(new QPushButton(container), 0, 50);
    button_->setIconSize(QSize(34, 12));
    button_->setAccessibleName(AccessibleName());
    edit_ = Place(new QLineEdit(container), 60, 80);
    edit_->setReadOnly(true);
    // The lambda works on the row itself, so the row must exist for as long as the button can be
    // clicked.
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { Pick(); });
    return button_;
}

// The hex field is the only place the row keeps its colour: Pick and Store read it back from
// there, so icon and text must be set together.
void ColourButtonRow::Show(uint32_t colour)
{
    button_->setIcon(Swatch(colour, 34, 12));
    edit_->setText(ColourToHex(colour));
}

void ColourButtonRow::Fill(AppSettings& s)
{
    Show(HexToColour(SettingText(s, *setting_)));
}

void ColourButtonRow::Store(AppSettings& s) const
{
    // The way through the number and back gives the setting the spelling ColourToHex uses.
    SetSettingText(s, *setting_, ColourToHex(HexToColour(edit_->text())));
}

void ColourButtonRow::Pick()
{
    if (!context_.hooks.pickColour) return;
    const uint32_t current = HexToColour(edit_->text());
    const std::optional<QColor> chosen = context_.hooks.pickColour(ToQColor(current), context_.requesterParent);
    // A cancelled requester and an unchanged colour both leave the row as it is.
    if (!chosen || FromQColor(*chosen) == current) return;
    Show(FromQColor(*chosen));
}

QWidget* EntryListRow::BuildControls(QWidget* container)
{
    ListRow::BuildControls(container);
    // Looked up during Build, which is why Link can only judge it afterwards. The later steps
    // dereference it without a check.
    list_ = RowListSetting(row_);
    combo_->setIconSize(QSize(16, 16));
    // The list is 200 wide, so the button at 210 stands 10 pixels clear of it.
    button_ = DotsButton(container, 210);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { Pick(); });
    return combo_;
}

QStringList EntryListRow::Link(const RowFinder& rows)
{
    QStringList problems = ListRow::Link(rows);
    if (!list_) problems.append(QStringLiteral("%1: no list setting").arg(QLatin1String(row_.label)));
    return problems;
}

void ColourListRow::AddEntry(uint32_t colour)
{
    // The packed colour is the item data; Store and the lookups in Pick go by it, never by the
    // name shown.
    combo_->addItem(Swatch(colour, 16, 16), ColourName(ColourToHex(colour)), colour);
}

void ColourListRow::Fill(AppSettings& s)
{
    // The entries come from the settings, not from the page table, so each Fill builds them anew.
    combo_->clear();
    const ShownColours shown = ShownColourEntries(SettingText(s, *list_), HexToColour(SettingText(s, *setting_)));
    for (uint32_t colour : shown.colours) AddEntry(colour);
    combo_->setCurrentIndex(shown.selected >= 0 ? shown.selected : 0);
}

void ColourListRow::Store(AppSettings& s) const
{
    if (combo_->currentIndex() >= 0) SetSettingText(s, *setting_, ColourToHex(combo_->currentData().toUInt()));
}

void ColourListRow::Pick()
{
    if (!context_.hooks.pickColour) return;
    // With no entry selected the requester starts at black.
    const uint32_t current = combo_->currentIndex() >= 0 ? combo_->currentData().toUInt() : 0;
    const std::optional<QColor> chosen = context_.hooks.pickColour(ToQColor(current), context_.requesterParent);
    if (!chosen) return;
    const uint32_t colour = FromQColor(*chosen);
    AppSettings& s = context_.settings;
    // The list setting grows at once, whether the dialog ends with OK or not.
    if (!ListHoldsColour(SettingText(s, *list_), colour))
        SetSettingText(s, *list_, AppendListEntry(SettingText(s, *list_), ColourToHex(colour)));
    // A long list shows only its first colours; one listed further on is shown once chosen.
    if (combo_->findData(colour) < 0) AddEntry(colour);
    // Searched for rather than taken as the last entry, as the chosen colour may have been in the
    // list already. The row's own setting still waits for Store.
    combo_->setCurrentIndex(combo_->findData(colour));
}

// ---------------------------------------------------------------- fonts

QStringList FontListRow::Link(const RowFinder& rows)
{
    QStringList problems = EntryListRow::Link(rows);
    if (row_.sizeKey) {
        // The cast gives null both for a key without a row and for a row of another kind. Pick
        // checks the pointer, so such a font list still works but leaves the size alone.
        size_ = dynamic_cast<NumberRow*>(rows.Find(row_.group, row_.sizeKey));
        if (!size_) problems.append(QStringLiteral("%1: the size row %2 is no number row").arg(QLatin1String(row_.key), QLatin1String(row_.sizeKey)));
    }
    if (row_.styleKey) {
        style_ = dynamic_cast<ChoiceRow*>(rows.Find(row_.group, row_.styleKey));
        if (!style_) problems.append(QStringLiteral("%1: the style row %2 is no choice row").arg(QLatin1String(row_.key), QLatin1String(row_.styleKey)));
    }
    return problems;
}

void FontListRow::Fill(AppSettings& s)
{
    const QString listed = SettingText(s, *list_);
    // Fill writes here: an empty font list is started with the font in use, so that there is at
    // least that one to offer.
    if (QStringView(listed).trimmed().isEmpty()) SetSettingText(s, *list_, SettingText(s, *setting_));
    const ShownFonts shown = ShownFontEntries(SettingText(s, *list_), SettingText(s, *setting_));
    combo_->clear();
    combo_->addItems(shown.names);
    combo_->setCurrentIndex(shown.selected >= 0 ? shown.selected : 0);
}

void FontListRow::Store(AppSettings& s) const
{
    if (combo_->currentIndex() >= 0) SetSettingText(s, *setting_, combo_->currentText());
}

void FontListRow::Pick()
{
    if (!context_.hooks.pickFont) return;
    // Without a size row the requester is given size 0.
    const int size = size_ ? LeadingInteger(size_->Edit()->text()) : 0;
    const std::optional<FontChoice> chosen =
        context_.hooks.pickFont(combo_->currentText(), size, context_.requesterParent);
    if (!chosen) return;
    QString name = chosen->family;
    // Done before the name is compared, listed or shown, so all three use the same spelling.
    name.remove(u',');
    AppSettings& s = context_.settings;
    QStringList shown;
    // A copy of the entries in the order of the list, so that a position found in it is also a
    // position in the list; whatever is added to one below must be added to the other.
    for (int i = 0; i < combo_->count(); ++i) shown.append(combo_->itemText(i));
    const bool listed = ListHoldsFont(SettingText(s, *list_), name);
    if (!listed) SetSettingText(s, *list_, AppendListEntry(SettingText(s, *list_), name));
    // A long list shows only its first names; one listed further on is shown once chosen.
    if (!listed || FindFontEntryIgnoringCase(shown, name) < 0) {
        combo_->addItem(name);
        shown.append(name);
    }
    combo_->setCurrentIndex(FindFontEntryIgnoringCase(shown, name));
    // Size and style go into the widgets of their own rows, not into the settings, and are stored
    // when those rows are.
    if (size_) size_->Edit()->setText(QString::number(chosen->pointSize));
    const int style = FontStyleIndexFromFlags(chosen->styleFlags);
    // A negative style index means no entry fits the chosen flags, and the style row keeps its
    // selection.
    if (style_ && style >= 0) style_->Combo()->setCurrentIndex(style);
}

// ---------------------------------------------------------------- text, date

QWidget* TextRow::BuildControls(QWidget* container)
{
    edit_ = Place(new QLineEdit(container), 0, 240);
    return edit_;
}

void TextRow::Fill(AppSettings& s)
{
    edit_->setText(SettingText(s, *setting_));
}

void TextRow::Store(AppSettings& s) const
{
    // The text is cleaned only on its way into the settings; the field goes on showing what was
    // typed.
    SetSettingText(s, *setting_, CleanText(edit_->text()));
}

QWidget* PictureTextRow::BuildControls(QWidget* container)
{
    // Narrower than the plain text field's 240, to leave room for the button at 210.
    edit_ = Place(new QLineEdit(container), 0, 200);
    button_ = DotsButton(container, 210);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] {
        if (context_.hooks.selectImage) context_.hooks.selectImage(edit_);
    });
    return edit_;
}

QWidget* DateRow::BuildControls(QWidget* container)
{
    date_ = Place(new QDateTimeEdit(container), 0, 150);
    date_->setTimeSpec(Qt::UTC);  // the setting holds local fields as seconds
    date_->setDisplayFormat(QString::fromLatin1(kDateFormat));
    return date_;
}

void DateRow::Fill(AppSettings& s)
{
    // Kept because the display stops at minutes: 90061 seconds shows as 1970/01/02 01:01, and its
    // last second cannot be read back from the field.
    filled_ = static_cast<int32_t>(SettingNumber(s, *setting_));
    date_->setDateTime(QDateTime::fromSecsSinceEpoch(filled_, Qt::UTC));
}

void DateRow::Store(AppSettings& s) const
{
    QDateTime shown = date_->dateTime();
    // Cuts seconds and milliseconds, so 90061 comes back as 90060. StoredDate gets the filled
    // value beside it, since the shown one alone no longer tells the full stored time.
    shown.setTime(QTime(shown.time().hour(), shown.time().minute()));
    SetSettingNumber(s, *setting_, StoredDate(filled_, static_cast<int32_t>(shown.toSecsSinceEpoch())));
}

// ---------------------------------------------------------------- the factory

namespace {

// Resolves the row's setting once, for its whole life. Every row class must therefore have a
// constructor with these same four parameters.
template <class T>
std::unique_ptr<PreferenceRow> Make(const PageRow& row, int page, const RowContext& context)
{
    return std::make_unique<T>(row, RowSetting(row), page, context);
}

}  // namespace

// The row returned has no widgets yet; they come with Build. The switch has no default, so a
// compiler can warn when ControlKind gains a value without a case here.
std::unique_ptr<PreferenceRow> MakePreferenceRow(const PageRow& row, int page, const RowContext& context)
{
    switch (row.kind) {
    case ControlKind::Choice: return Make<ChoiceRow>(row, page, context);
    case ControlKind::Check: return Make<CheckRow>(row, page, context);
    case ControlKind::Number: return Make<NumberRow>(row, page, context);
    case ControlKind::SliderSpin: return Make<SliderSpinRow>(row, page, context);
    case ControlKind::GammaSpin: return Make<GammaRow>(row, page, context);
    case ControlKind::ColourButton: return Make<ColourButtonRow>(row, page, context);
    case ControlKind::ColourList: return Make<ColourListRow>(row, page, context);
    case ControlKind::FontList: return Make<FontListRow>(row, page, context);
    case ControlKind::BitDepth: return Make<BitDepthRow>(row, page, context);
    case ControlKind::FormatList: return Make<FormatListRow>(row, page, context);
    case ControlKind::Text: return Make<TextRow>(row, page, context);
    case ControlKind::PictureText: return Make<PictureTextRow>(row, page, context);
    case ControlKind::Date: return Make<DateRow>(row, page, context);
    case ControlKind::Language: return Make<LanguageRow>(row, page, context);
    case ControlKind::ThemeList: return Make<ThemeRow>(row, page, context);
    }
    // Reached only by a kind outside the enumeration.
    return nullptr;
}

}  // namespace quorvel
