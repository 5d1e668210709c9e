#include "privacy/autofillnotification.h"
#include "web/html5permissionsnotification.h"
#include "web/questionlabel.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// The rows of the widget where its own painting put ink, drawn on a clear
// image: a label draws no background of its own.
struct Ink
{
    int top = -1;
    int bottom = -1;
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

Ink inkOf(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                if (ink.top < 0)
                    ink.top = y;
                ink.bottom = y;
                break;
            }
        }
    }
    return ink;
}

// What the question paints at a width with all the room it wants below:
// its lines, none of them cut.
Ink wholeText(const QLabel *question, int width)
{
    Kv::QuestionLabel whole;
    whole.setFont(question->font());
    whole.setTextFormat(question->textFormat());
    whole.setText(question->text());
    whole.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    whole.resize(width, 40 * whole.sizeHint().height());
    return inkOf(&whole);
}

QLabel *questionOf(QWidget *bar)
{
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            return label;
    }
    return nullptr;
}

const QString longHost = QStringLiteral("meet.examplebank.com.accounts.verification.attacker.test");

} // namespace

// The question of a question bar: the height it asks for at a width holds
// every line its words wrap to, and a bar gives it that height.
class QuestionLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heightHoldsEveryLine_data();
    void heightHoldsEveryLine();
    void barShowsTheWholeQuestion_data();
    void barShowsTheWholeQuestion();
};

void QuestionLabelTest::heightHoldsEveryLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    const QString words = QStringLiteral("Do you want Kelvra to remember the password for ann on "
                                         "login.test?");
    QTest::newRow("words, 120 px") << words << 120;
    QTest::newRow("words, 300 px") << words << 300;
    // One word longer than the line, broken where it must.
    QTest::newRow("a long host, 150 px")
        << QStringLiteral("Allow <b>%1</b> to locate your position?").arg(longHost) << 150;
}

// At a width narrower than its one line, the question asks for the height
// of all its lines: drawn at that height, it shows as much as with all the
// room below it wants, and it asks for no more than a line beyond that.
void QuestionLabelTest::heightHoldsEveryLine()
{
    QFETCH(QString, text);
    QFETCH(int, width);

    Kv::QuestionLabel question;
    question.setText(text);
    question.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int oneLine = question.sizeHint().height();
    QVERIFY(question.sizeHint().width() > width);
    QVERIFY(question.hasHeightForWidth());

    const Ink whole = wholeText(&question, width);
    QVERIFY2(whole.height() > oneLine,
        qPrintable(
            QStringLiteral("the text paints %1 px at %2 px wide").arg(whole.height()).arg(width)));
    const int height = question.heightForWidth(width);
    QVERIFY2(height > whole.bottom && height <= whole.bottom + oneLine,
        qPrintable(QStringLiteral("at %1 px wide the question asks for %2 px; its lines reach "
                                  "down to %3 px, one line is %4 px")
                       .arg(width)
                       .arg(height)
                       .arg(whole.bottom + 1)
                       .arg(oneLine)));
    question.resize(width, height);
    const Ink drawn = inkOf(&question);
    QCOMPARE(drawn.top, whole.top);
    QCOMPARE(drawn.bottom, whole.bottom);
}

void QuestionLabelTest::barShowsTheWholeQuestion_data()
{
    QTest::addColumn<bool>("password");
    QTest::addColumn<int>("width");
    QTest::newRow("permission bar, long host, 300 px") << false << 300;
    QTest::newRow("permission bar, long host, 520 px") << false << 520;
    QTest::newRow("password bar, long host, 380 px") << true << 380;
}

// A bar given less width than its one line, as a narrow tab gives it, wraps
// the question and gives it the height of its lines: the question is
// painted whole inside the bar, not cut below its first line.
void QuestionLabelTest::barShowsTheWholeQuestion()
{
    QFETCH(bool, password);
    QFETCH(int, width);

    const QUrl site(QStringLiteral("http://%1/").arg(longHost));
    std::unique_ptr<QWidget> bar;
    if (password) {
        Kv::PageFormData form;
        form.username = QStringLiteral("ann");
        form.password = QStringLiteral("s3cret");
        form.postData = "user=ann&pass=s3cret";
        bar.reset(new Kv::AutoFillNotification(site, form, Kv::PasswordEntry()));
    } else {
        bar.reset(new Kv::HTML5PermissionsNotification(site, nullptr, QWebEnginePage::Geolocation));
    }
    bar->resize(width, bar->height());
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    QLabel *question = questionOf(bar.get());
    QVERIFY(question);
    // The bar settles at its width: its layout sets the height its lines
    // need at that width.
    QTRY_COMPARE(bar->width(), width);
    QVERIFY(question->sizeHint().width() > question->width());

    // What of the question is cut, said; empty when it is painted whole.
    const auto cut = [&] {
        const Ink whole = wholeText(question, question->width());
        const Ink drawn = inkOf(question);
        const QRect place(question->mapTo(bar.get(), QPoint(0, 0)), question->size());
        if (drawn.height() == whole.height() && question->height() > whole.bottom
            && bar->rect().contains(place))
            return QString();
        return QStringLiteral("in a bar of %1x%2 px the question lies at %3,%4 %5x%6 and "
                              "paints %7 px of its %8 px of lines")
            .arg(bar->width())
            .arg(bar->height())
            .arg(place.x())
            .arg(place.y())
            .arg(place.width())
            .arg(place.height())
            .arg(drawn.height())
            .arg(whole.height());
    };
    waitFor([&] { return cut().isEmpty(); }, 3000);
    QVERIFY2(cut().isEmpty(), qPrintable(cut()));
}

KV_TEST_MAIN(QuestionLabelTest)
#include "tst_questionlabel.moc"
