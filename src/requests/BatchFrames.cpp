#include "requests/BatchFrames.h"

namespace kestro::requests {

namespace {
const QString sentToolTip = QStringLiteral("1=Resend of items 2=Only new items");

QString zs(int count)
{
    return QString(count, QLatin1Char('z'));
}

// Blanks only: other characters at the ends are left to the broker escaping.
QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QList<FrameSpec> makeFrames()
{
    QList<FrameSpec> frames;

    frames.append(FrameSpec{
        QStringLiteral("frGeneral"),
        QStringLiteral("cmdGenClear"),
        QStringLiteral("cmdGenBatch"),
        QStringLiteral("cmdGenDefault"),
        {
            {QStringLiteral("txtGenFrom"), QStringLiteral("From"), 0, {}, false, {}},
            {QStringLiteral("txtGenTo"), QStringLiteral("To"), 0, zs(9), true, {}},
            {QStringLiteral("txtGenSentTo"),
             QStringLiteral("Sent To WMS"),
             0,
             QStringLiteral("1"),
             false,
             {}},
        },
        {QStringLiteral("txtGenFrom"), QStringLiteral("txtGenTo"), QStringLiteral("txtGenSentTo")},
        false});

    frames.append(FrameSpec{
        QStringLiteral("frItems"),
        QStringLiteral("cmdItemsClear"),
        QStringLiteral("cmdItemsBatch"),
        QStringLiteral("cmdItemsDefault"),
        {
            {QStringLiteral("txtFromItem"), QStringLiteral("From Item"), 47, {}, false, {}},
            {QStringLiteral("txtTOItem"), QStringLiteral("To Item"), 47, zs(47), false, {}},
            {QStringLiteral("txtFromWarehouse"),
             QStringLiteral("From Warehouse"),
             6,
             {},
             false,
             {}},
            {QStringLiteral("txtToWarehouse"), QStringLiteral("To Warehouse"), 6, zs(6), true, {}},
            {QStringLiteral("txtSentToWMS"), QStringLiteral("Sent To WMS"), 1, QStringLiteral("1"),
             true, sentToolTip},
        },
        {QStringLiteral("txtFromWarehouse"), QStringLiteral("txtToWarehouse"),
         QStringLiteral("txtFromItem"), QStringLiteral("txtTOItem"),
         QStringLiteral("txtSentToWMS")},
        true});

    frames.append(FrameSpec{
        QStringLiteral("frInboundOutbound"),
        QStringLiteral("cmdIOClear"),
        QStringLiteral("cmdIOBatch"),
        QStringLiteral("cmdIODefault"),
        {
            {QStringLiteral("txtFromOrderOrigin"),
             QStringLiteral("From Order Origin"),
             3,
             QStringLiteral("1"),
             false,
             {}},
            {QStringLiteral("txtToOrderOrigin"),
             QStringLiteral("To Order Origin"),
             3,
             QStringLiteral("101"),
             true,
             {}},
            {QStringLiteral("txtFromOrder"), QStringLiteral("From Order"), 9, {}, false, {}},
            {QStringLiteral("txtToOrder"), QStringLiteral("To Order"), 9, zs(9), true, {}},
            {QStringLiteral("txtFromPosNo"),
             QStringLiteral("From Position No."),
             5,
             QStringLiteral("0"),
             false,
             {}},
            {QStringLiteral("txtToPOSNo"),
             QStringLiteral("To Position No."),
             5,
             QStringLiteral("9999"),
             true,
             {}},
            {QStringLiteral("txtFromSeqNo"),
             QStringLiteral("From Sequence No."),
             10,
             QStringLiteral("0"),
             false,
             {}},
            {QStringLiteral("txtToSeqNo"),
             QStringLiteral("To Sequence No."),
             10,
             {},
             true,
             {},
             DefaultKind::ToSequence},
            {QStringLiteral("txtFromSet"),
             QStringLiteral("From Set"),
             5,
             QStringLiteral("0"),
             false,
             {}},
            {QStringLiteral("txtToSet"),
             QStringLiteral("To Set"),
             5,
             QStringLiteral("9999"),
             true,
             {}},
            {QStringLiteral("txtIBSentToWMS"), QStringLiteral("Sent To WMS"), 1,
             QStringLiteral("1"), false, sentToolTip},
        },
        {QStringLiteral("txtFromOrderOrigin"), QStringLiteral("txtToOrderOrigin"),
         QStringLiteral("txtFromOrder"), QStringLiteral("txtToOrder"), QStringLiteral("txtFromSet"),
         QStringLiteral("txtToSet"), QStringLiteral("txtFromPosNo"), QStringLiteral("txtToPOSNo"),
         QStringLiteral("txtFromSeqNo"), QStringLiteral("txtToSeqNo"),
         QStringLiteral("txtIBSentToWMS")},
        false});

    frames.append(FrameSpec{
        QStringLiteral("frMPS"),
        QStringLiteral("cmdMPSClear"),
        QStringLiteral("cmdMPSBatch"),
        QStringLiteral("cmdMpsDefault"),
        {
            {QStringLiteral("txtPlanCode"), QStringLiteral("Plan Code"), 3, zs(3), true, {}},
            {QStringLiteral("txtPlanLevel"),
             QStringLiteral("Plan Level"),
             1,
             QStringLiteral("1"),
             true,
             {}},
            {QStringLiteral("txtFromStartDate"),
             QStringLiteral("From Start Date (yyyy-mm-ddThh:mm:ss)"),
             0,
             {},
             false,
             {},
             DefaultKind::MpsStart},
            {QStringLiteral("txtToEndDate"),
             QStringLiteral("To End Date (yyyy-mm-ddThh:mm:ss)"),
             0,
             {},
             true,
             {},
             DefaultKind::MpsEnd},
        },
        {QStringLiteral("txtPlanCode"), QStringLiteral("txtPlanLevel"),
         QStringLiteral("txtFromStartDate"), QStringLiteral("txtToEndDate")},
        false});

    frames.append(FrameSpec{
        QStringLiteral("frPlanningData"),
        QStringLiteral("cmdPlClear"),
        QStringLiteral("cmdPlBatch"),
        QStringLiteral("cmdPlDefault"),
        {
            {QStringLiteral("txtPlFromOrderOrigin"),
             QStringLiteral("From Order Origin"),
             3,
             QStringLiteral("1"),
             true,
             {}},
            {QStringLiteral("txtPlToOrderOrigin"),
             QStringLiteral("To Order Origin"),
             3,
             QStringLiteral("101"),
             true,
             {}},
            {QStringLiteral("txtplFromOrder"), QStringLiteral("From Order"), 9, {}, false, {}},
            {QStringLiteral("txtPlToOrder"), QStringLiteral("To Order"), 9, zs(9), true, {}},
            {QStringLiteral("txtPlFromSeqNo"),
             QStringLiteral("From Sequence No."),
             5,
             QStringLiteral("0"),
             true,
             {}},
            {QStringLiteral("txtPlToSeqNo"),
             QStringLiteral("To Sequence No."),
             10,
             QStringLiteral("9999"),
             true,
             {}},
            {QStringLiteral("txtPlSentToWMS"), QStringLiteral("Sent To WMS"), 1,
             QStringLiteral("1"), true, sentToolTip},
        },
        {QStringLiteral("txtPlFromOrderOrigin"), QStringLiteral("txtPlToOrderOrigin"),
         QStringLiteral("txtplFromOrder"), QStringLiteral("txtPlToOrder"),
         QStringLiteral("txtPlFromSeqNo"), QStringLiteral("txtPlToSeqNo"),
         QStringLiteral("txtPlSentToWMS")},
        false});

    return frames;
}
} // namespace

const QList<FrameSpec>& batchFrames()
{
    static const QList<FrameSpec> frames = makeFrames();
    return frames;
}

const FrameSpec* batchFrame(const QString& name)
{
    for (const FrameSpec& frame : batchFrames())
        if (frame.name == name)
            return &frame;
    return nullptr;
}

QString defaultValueOf(const BoxSpec& box, const DefaultContext& context)
{
    switch (box.defaultKind) {
    case DefaultKind::ToSequence:
        return context.listTask == 2 && context.interfaceName.toLower() != QLatin1String("escon")
                   ? QStringLiteral("999999999")
                   : QStringLiteral("9999");
    case DefaultKind::MpsStart:
        return context.today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
    case DefaultKind::MpsEnd:
        return context.today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T23:59:59");
    case DefaultKind::Fixed:
        break;
    }
    return box.defaultValue;
}

QString itemsSourceLetter(const QString& interfaceName)
{
    return interfaceName.toLower() == QLatin1String("fidaware") ? QStringLiteral("f")
                                                                : QStringLiteral("e");
}

QString buildParameterText(const FrameSpec& frame, const QHash<QString, QString>& values,
                           const QString& interfaceName)
{
    QStringList parts;
    for (const QString& name : frame.parameterOrder)
        parts.append(trimBlanks(values.value(name)));
    if (frame.appendSourceLetter)
        parts.append(itemsSourceLetter(interfaceName));
    return parts.join(QLatin1Char(';'));
}

const BoxSpec* firstMissingRequired(const FrameSpec& frame, const QHash<QString, QString>& values)
{
    for (const BoxSpec& box : frame.boxes)
        if (box.required && values.value(box.name).isEmpty())
            return &box;
    return nullptr;
}

} // namespace kestro::requests
