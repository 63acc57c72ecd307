// The import's details page: what the source gave, by category, and which
// points go to the device, with their pictures and sounds or without them.

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

#include "config/translation.h"
#include "manager/app/import_config.h"
#include "manager/app/import_selection.h"
#include "manager/app/main/wizard_sheet.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

// Pixels. Used for the rows themselves and for the least height of the list, so the two stay in
// step.
constexpr int kRowHeight = 30;
// The item data under which a row of the point list keeps its point's index in the configuration's
// points. The row number will not do, because the list shows one category at a time.
constexpr int kPointRole = Qt::UserRole + 1;

/// The point list: each point's name above its description, greyed while it
/// is not chosen, with marks for its pictures and sound at the right.
class CPPOIListBox : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Without the text the base class draws just the background, the selection and the tick box,
    // and paint() can set its own two lines over them. The base sizeHint uses this option too, so
    // long names do not widen the list.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
    // Draws in layers: first the base row, then the name and description, then the mark. The point
    // is looked up in the configuration at each call, so the row shows its present data.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& points = getImportPOIConfig().pois;
        const auto at = static_cast<std::size_t>(index.data(kPointRole).toULongLong());
        // An index beyond the points gets the bare base row instead of a read past the end.
        if (at >= points.size()) return QStyledItemDelegate::paint(painter, option, index);
        const SPImportWaypoint& point = points[at];
        QStyledItemDelegate::paint(painter, option, index);  // the row and its tick box, without text
        const int h = option.rect.height();
        // The mark takes a part one and a half times as wide as the row is high: 45 pixels at a
        // height of 30.
        const int w = h * 3 / 2;
        const bool chosen = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Pen and font are changed below; restore() at the end gives the view its painter back as
        // it was for the next row.
        painter->save();
        painter->setPen(chosen ? option.palette.color(QPalette::Text) : QColor(128, 128, 128));
        // Leaves a square at the left for the tick box and the mark's width at the right. A row of
        // 300 by 30 gives a text area 225 wide and 26 high, with the name at its top and the
        // description at its bottom.
        const QRect text = option.rect.adjusted(h, 2, -w, -2);
        QFont font = painter->font();
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, qt(point.name));
        font.setWeight(QFont::Normal);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, qt(point.description));
        const bool pictures = !point.images.empty(), sound = !point.audio.isEmpty();
        if (pictures || sound) {
            // The flag records the attempt, not its success, so a picture that could not be loaded
            // is not tried again at every repaint.
            if (!marksLoaded_) {
                marks_[0] = loadPicture(kMarkPictures);
                marks_[1] = loadPicture(kMarkPicturesAndSound);
                marks_[2] = loadPicture(kMarkSound);
                marksLoaded_ = true;
            }
            // Copied as it stands into the rightmost part of the row, as much of it as fits there.
            const QPixmap& mark = marks_[pictures && sound ? 1 : pictures ? 0 : 2];
            // QRect::right() is the last pixel inside the row, hence the + 1. For a row from 0 to
            // 299 and a mark 45 wide, drawing starts at 255. The source rectangle cuts the picture
            // from its top left corner and does not scale it.
            painter->drawPixmap(QPoint(option.rect.right() + 1 - w, option.rect.top()), mark, QRect(0, 0, w, h));
        }
        painter->restore();
    }

private:
    // The marks of points with pictures, with pictures and a sound, and with a sound; read when first drawn.
    mutable QPixmap marks_[3];
    // Mutable like the pictures, because paint() is const.
    mutable bool marksLoaded_ = false;
};

// The choice itself lives in selection_ and in the points' selected flags; the widgets only mirror
// it. Every click changes selection_ first and then calls refresh(), which writes the resulting
// ticks, summary and buttons back to the page. Those writes send the same signals as a click, so
// filling_ marks them as the page's own.
class CPImportPOIDetailsDialog : public CPManagerPage {
public:
    explicit CPImportPOIDetailsDialog(CPManagerWizard& sheet) : CPManagerPage(kPageImportDetails), sheet_(sheet) {
        auto* layout = new QVBoxLayout(&page_);
        group_ = new QGroupBox(&page_);
        auto* lists = new QGridLayout(group_);
        lists->addWidget(categories_ = new QListWidget(group_), 0, 0);
        lists->addWidget(points_ = new QListWidget(group_), 1, 0);
        lists->addWidget(description_ = new QTextEdit(group_), 2, 0);
        lists->addWidget(detailsButton_ = new QPushButton(group_), 3, 0, Qt::AlignRight);
        // setItemDelegate does not take ownership; having the list as parent gets the delegate
        // deleted.
        points_->setItemDelegate(new CPPOIListBox(points_));
        // The two lists share the group's room within the sheet's size: the point list, once shown, takes two rows
        // of it at least, and the category list three of its own.
        categories_->setMinimumHeight(3 * categories_->fontMetrics().height() + 2 * categories_->frameWidth());
        // Two rows of 30 pixels and the frame above and below them.
        points_->setMinimumHeight(2 * kRowHeight + 2 * points_->frameWidth());
        description_->setReadOnly(true);
        description_->setMaximumHeight(60);
        description_->setMinimumHeight(2 * description_->fontMetrics().height() + 2 * description_->frameWidth());
        layout->addWidget(group_, 1);
        choose_ = new QGroupBox(&page_);
        choose_->setLayout(new QVBoxLayout);
        // Goes over the addresses of the member pointers, so that each new box is stored in its
        // member.
        for (QCheckBox** box : {&all_, &withPictures_, &withSounds_}) {
            choose_->layout()->addWidget(*box = new QCheckBox(choose_));
            (*box)->setTristate(true);
        }
        layout->addWidget(choose_);
        downloads_ = new QGroupBox(&page_);
        auto* fetch = new QVBoxLayout(downloads_);
        fetch->addWidget(fetchPictures_ = new QCheckBox(downloads_));
        fetch->addWidget(fetchSounds_ = new QCheckBox(downloads_));
        layout->addWidget(downloads_);
        layout->addWidget(summary_ = new QLabel(&page_));
        // Comes after all widgets exist, since a signal can be connected only from a live sender.
        // The toggle that follows brings the page to its starting state, without the point list.
        connectHandlers();
        toggleDetails();
    }

    QWidget* widget() override { return &page_; }

    // The texts and buttons are set at every visit, the lists and ticks only at the first or after
    // invalidate(). Coming back from a later page therefore keeps the user's choice.
    bool OnSetActive() override {
        setTexts();
        sheet_.setWizardButtons(19);
        if (!firstActivation()) return true;
        CPImportPOIConfig& config = getImportPOIConfig();
        // Must come first: the category rows, the point list and all tick states below are read
        // from selection_.
        selection_.fill(config);
        fillCategories();
        // fillCategories has already listed the points of the first category, but with filling_
        // set and so without a refresh. This call makes up for it.
        showPoints();
        // These ticks are set before onAll, which hands the picture and sound ticks on to
        // selection_. A box for something that no point has starts off and disabled.
        setBox(all_, kTickOn);
        setBox(withPictures_, config.pictureLinks > 0 ? kTickOn : kTickOff);
        withPictures_->setEnabled(config.pictureLinks > 0);
        setBox(withSounds_, config.pointsWithSound > 0 ? kTickOn : kTickOff);
        withSounds_->setEnabled(config.pointsWithSound > 0);
        // Starts with every box's wish applied; the refresh inside may then change the ticks just
        // set to what the selection really holds.
        onAll(kTickOn);
        fetchPictures_->setChecked(config.pictureLinks > 0);
        fetchPictures_->setEnabled(config.pictureLinks > 0);
        fetchSounds_->setChecked(config.pointsWithSound > 0);
        fetchSounds_->setEnabled(config.pointsWithSound > 0);
        // Written outright because toggled is sent only on a change: a box that was already
        // unticked would send nothing, and the configuration would keep an older value.
        config.fetchPictures = fetchPictures_->isChecked();
        config.fetchSounds = fetchSounds_->isChecked();
        return true;
    }

    // Whatever is read next, from this source or another, is listed afresh when the page comes back.
    int OnWizardBack() override {
        invalidate();
        return 0;
    }

private:
    void setTexts() {
        group_->setTitle(tr16(u"APP_IMPORTPOIDETAILSDIALOG_GROUP"));
        choose_->setTitle(tr16(u"APP_IMPORTPOIDETAILSDIALOG_CHOOSEPOI_GROUP"));
        downloads_->setTitle(tr16(u"APP_POIDETAILSDIALOG_ADDITIONALDOWNLOADOPTIONS"));
        all_->setText(tr16(u"APP_IMPORTPOIDETAILSDIALOG_IMPORTALLPOI_CHECK"));
        withPictures_->setText(tr16(u"APP_IMPORTPOIDETAILSDIALOG_IMPORTPOIWITHIMAGES_CHECK"));
        withSounds_->setText(tr16(u"APP_IMPORTPOIDETAILSDIALOG_IMPORTPOIWITHAUDIOS_CHECK"));
        fetchPictures_->setText(tr16(u"APP_IMPORTPOIDETAILSDIALOG_IMPORTPOIIMAGES_CHECK"));
        fetchSounds_->setText(tr16(u"APP_IMPORTPOIDETAILSDIALOG_IMPORTPOIAUDIOS_CHECK"));
        detailsButton_->setText(tr16(u"APP_IMPORTPOIDETAILSDIALOG_CATEGORYDETAILSBUTTON"));
    }

    void connectHandlers() {
        // Three-state boxes follow the order of the system's boxes, not the toolkit's.
        const auto cycle = [this](QCheckBox* box, auto handler) {
            // clicked comes from the user alone, not from setCheckState, so the ticks that
            // refresh() sets do not come back here.
            QObject::connect(box, &QCheckBox::clicked, [this, box, handler] {
                // Qt has already moved the box on by its own order when this runs. The next tick
                // is therefore worked out from the one last shown, and setBox overwrites Qt's.
                const int next = nextTick(shown_[box]);
                setBox(box, next);
                (this->*handler)(next);
            });
        };
        cycle(all_, &CPImportPOIDetailsDialog::onAll);
        cycle(withPictures_, &CPImportPOIDetailsDialog::onWithPictures);
        cycle(withSounds_, &CPImportPOIDetailsDialog::onWithSounds);
        // toggled, unlike clicked, also follows setChecked. These two boxes have no part in the
        // selection, so no refresh is needed.
        QObject::connect(fetchPictures_, &QCheckBox::toggled,
                         [](bool on) { getImportPOIConfig().fetchPictures = on ? 1 : 0; });
        QObject::connect(fetchSounds_, &QCheckBox::toggled,
                         [](bool on) { getImportPOIConfig().fetchSounds = on ? 1 : 0; });
        // itemChanged is also sent for ticks that the page sets itself; without the filling_ test
        // each refresh would count as another click.
        QObject::connect(categories_, &QListWidget::itemChanged, [this](QListWidgetItem* item) {
            if (filling_) return;
            const auto row = static_cast<std::size_t>(categories_->row(item));
            // As with the boxes, the new state follows from the stored one and not from what Qt
            // put on the item; refresh() then corrects the item.
            selection_.setRowState(row, nextTick(selection_.rowState(row)));
            refresh();
        });
        QObject::connect(categories_, &QListWidget::currentRowChanged, [this] { showPoints(); });
        QObject::connect(points_, &QListWidget::itemChanged, [this](QListWidgetItem* item) {
            if (filling_) return;
            // A point has two states, so here the item's own tick is taken as it is. The role
            // gives the point's index among all points, not the row.
            selection_.setPoint(item->data(kPointRole).toULongLong(), item->checkState() == Qt::Checked);
            refresh();
        });
        QObject::connect(points_, &QListWidget::currentItemChanged, [this](QListWidgetItem* item) {
            const auto& pois = getImportPOIConfig().pois;
            // Without a current item, as after the list is emptied, the index becomes the number
            // of points. It fails the range test below, and the description is hidden.
            const auto at = item ? item->data(kPointRole).toULongLong() : pois.size();
            const bool shown = at < pois.size() && !pois[at].description.isEmpty();
            description_->setVisible(shown);
            if (shown) description_->setPlainText(qt(pois[at].description));
        });
        QObject::connect(detailsButton_, &QPushButton::clicked, [this] { toggleDetails(); });
    }

    // The one way to set a three-state box: shown_ and the widget must agree, or the next click
    // would step from the wrong tick.
    void setBox(QCheckBox* box, int tick) {
        shown_[box] = tick;
        showTick(*box, tick);
    }

    // The handlers get their own box's new tick as the argument and read the other boxes' ticks
    // from shown_. They run after setBox and before refresh() replaces the ticks.
    void onAll(int all) {
        selection_.setAll(all, shown_[withPictures_], shown_[withSounds_]);
        refresh();
    }
    void onWithPictures(int pictures) {
        selection_.setWithPictures(pictures, shown_[withSounds_]);
        refresh();
    }
    void onWithSounds(int sounds) {
        selection_.setWithSounds(sounds, shown_[withPictures_]);
        refresh();
    }

    // Row n of the list is row n of selection_.rows(). The tick handler, showPoints and refresh()
    // rely on this, so the list must not be sorted or filtered by itself.
    void fillCategories() {
        filling_ = true;
        categories_->clear();
        for (std::size_t at = 0; at < selection_.rows().size(); ++at) {
            const auto& row = selection_.rows()[at];
            CPString text;
            // A category "Castles" with 12 points reads "Castles (", the translated word, ": 12)".
            // %d takes an int, hence the cast of the count.
            text.format(u"%s (%s: %d)", row.name.getTextPtr(), translate(u"APP_IMPORTPOIDETAILSDIALOG_OBJECTSCOUNT"),
                        int(row.total));
            auto* item = new QListWidgetItem(qt(text), categories_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            showTick(*item, selection_.rowState(at));
        }
        // Sends currentRowChanged and so fills the point list, while filling_ is still set.
        if (categories_->count()) categories_->setCurrentRow(0);
        filling_ = false;
    }

    // The points of the chosen category.
    void showPoints() {
        // Emptying the category list moves its current row and lands here while the list is being filled: the
        // point list then follows, and the ticks wait for the filled list.
        const bool filling = filling_;
        // The earlier value is put back at the end instead of false; otherwise a call from within
        // fillCategories would end that method's protection halfway.
        filling_ = true;
        description_->hide();
        points_->clear();
        const int row = categories_->currentRow();
        const auto& pois = getImportPOIConfig().pois;
        // The row is -1 without a current category. That is tested before the cast, which would
        // turn it into a huge number.
        if (row >= 0 && static_cast<std::size_t>(row) < selection_.rows().size()) {
            const std::int32_t id = selection_.rows()[static_cast<std::size_t>(row)].categoryId;
            for (std::size_t i = 0; i < pois.size(); ++i) {
                if (pois[i].categoryId != id) continue;
                auto* item = new QListWidgetItem(qt(pois[i].name), points_);
                // Stores the index among all points. If points 0, 3 and 4 belong to the category,
                // rows 0 to 2 carry 0, 3 and 4.
                item->setData(kPointRole, QVariant::fromValue<qulonglong>(i));
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(pois[i].selected ? Qt::Checked : Qt::Unchecked);
            }
        }
        filling_ = filling;
        // Within an outer filling the category list may be incomplete, and refresh() would ask for
        // items that are not there yet.
        if (!filling) refresh();
    }

    // The ticks, the boxes, the summary and the buttons as the choice now stands.
    void refresh() {
        // Ends with filling_ false whatever it was before, so it must not be called while a list
        // is being filled; its callers see to that.
        filling_ = true;
        const auto& pois = getImportPOIConfig().pois;
        for (int i = 0; i < points_->count(); ++i) {
            QListWidgetItem* item = points_->item(i);
            // The index is used without a range test: the list must have been filled from the
            // points as they are now.
            item->setCheckState(pois[item->data(kPointRole).toULongLong()].selected ? Qt::Checked : Qt::Unchecked);
        }
        for (std::size_t row = 0; row < selection_.rows().size(); ++row)
            showTick(*categories_->item(int(row)), selection_.rowState(row));
        filling_ = false;
        // One choice can alter all three boxes, so they are read back from the selection. A
        // clicked box may thus end on another tick than the one its click set.
        setBox(all_, selection_.allState());
        setBox(withPictures_, selection_.picturesState());
        setBox(withSounds_, selection_.soundsState());
        CPString summary;
        // Chosen points over all points, such as 3/12 across all categories, not just the one
        // listed.
        summary.format(u"%s: %d/%d", translate(u"APP_IMPORTPOIDETAILSDIALOG_TOTALPOISUMMARY"),
                       int(selection_.selectedCount()), int(selection_.points()));
        summary_->setText(qt(summary));
        // With no point chosen the sheet gets 17 in place of 19, as the connection page does when
        // it has nothing to offer.
        sheet_.setWizardButtons(selection_.selectedCount() ? 19 : 17);
    }

    // The point list comes and goes; the category list takes its place.
    void toggleDetails() {
        // Showing the list again does not bring the description back; that waits until another
        // point becomes current.
        const bool show = !detailsShown_;
        detailsShown_ = show;
        points_->setVisible(show);
        if (!show) description_->hide();
    }

    CPManagerWizard& sheet_;
    // Parent of all the page's widgets, which are deleted with it. The pointers below are plain
    // references.
    QWidget page_;
    QGroupBox *group_ = nullptr, *choose_ = nullptr, *downloads_ = nullptr;
    QListWidget *categories_ = nullptr, *points_ = nullptr;
    QTextEdit* description_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QCheckBox *all_ = nullptr, *withPictures_ = nullptr, *withSounds_ = nullptr;
    QCheckBox *fetchPictures_ = nullptr, *fetchSounds_ = nullptr;
    QLabel* summary_ = nullptr;
    // The tick last given to each three-state box. It is kept apart because Qt changes the
    // widget's own state before the click handler runs.
    std::map<QCheckBox*, int> shown_;
    CPPOISelection selection_;
    // True while the page itself changes list items: the itemChanged handlers then do nothing, and
    // showPoints leaves out its refresh.
    bool filling_ = false;
    bool detailsShown_ = true;  // the first toggle hides the point list
};

}  // namespace

// The class is local to this file, so this is how the sheet's side gets the page; the caller owns
// it.
std::unique_ptr<CPManagerPage> createImportPOIDetailsDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPImportPOIDetailsDialog>(sheet);
}

}  // namespace manager
