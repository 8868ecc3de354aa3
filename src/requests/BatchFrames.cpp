/*
 * Describes the batch request frames as data and turns their box values into the parameter text of
 * a request. makeFrames holds the table, which batchFrames builds once and batchFrame searches by
 * name. For a frame, defaultValueOf gives the text a box starts from, firstMissingRequired finds a
 * required box left empty, and buildParameterText joins the values in the frame's parameter order.
 * The functions share no changing state; values come in as a map from box name to text, so the
 * names tie everything together.
 */
#include "requests/BatchFrames.h"

#include "base/InterfaceKeys.h"

namespace kestro::requests {

using namespace Qt::StringLiterals;

namespace {
// Read when makeFrames runs, so batchFrames must not be called while another source file's globals
// are being initialised: this string may not exist yet.
const QString sentToolTip = QStringLiteral("1=Resend of items 2=Only new items");

// Upper bounds for ranges: zs(3) is "zzz", and no digit or ASCII letter has a higher code than z.
// Where a box in the table sets a maxLength as well, the count equals it, so change both together.
QString zs(int count)
{
    return QString(count, QLatin1Char('z'));
}

// Blanks only: other characters at the ends are left to the broker escaping.
QString trimBlanks(const QString& text)
{
    // The text kept is the half-open range from first to last. For two blanks, "A 1" and one
    // blank, first stops at 2 and last at 5, which leaves the three characters "A 1"; the blank
    // inside stays.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    // Testing against first ends the loop for a text of blanks alone: both indexes then equal the
    // size and the result is empty.
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Each box names only what differs from the defaults of BoxSpec: one box a line where it fits,
// one field a line where it does not.
// clang-format off
QList<FrameSpec> makeFrames()
{
    // Names are matched with their exact case, so odd spellings such as txtTOItem or
    // txtplFromOrder must be the same in boxes, in parameterOrder and in the values passed in; a
    // name that differs gives an empty parameter without any error. The two orders are
    // independent: frItems lists the items before the warehouses, but its parameters start with
    // the warehouses. Boxes with a defaultKind have no defaultValue here, because theirs is worked
    // out in defaultValueOf. The fields of an entry must follow the order in which the members are
    // declared, as C++ demands of designated initialisers.
    return {
        {
            .name = u"frGeneral"_s,
            .clearButton = u"cmdGenClear"_s,
            .batchButton = u"cmdGenBatch"_s,
            .defaultButton = u"cmdGenDefault"_s,
            .boxes = {
                {.name = u"txtGenFrom"_s, .label = u"From"_s},
                {.name = u"txtGenTo"_s, .label = u"To"_s, .defaultValue = zs(9), .required = true},
                {.name = u"txtGenSentTo"_s, .label = u"Sent To WMS"_s, .defaultValue = u"1"_s},
            },
            .parameterOrder = {u"txtGenFrom"_s, u"txtGenTo"_s, u"txtGenSentTo"_s},
        },
        {
            .name = u"frItems"_s,
            .clearButton = u"cmdItemsClear"_s,
            .batchButton = u"cmdItemsBatch"_s,
            .defaultButton = u"cmdItemsDefault"_s,
            .boxes = {
                {.name = u"txtFromItem"_s, .label = u"From Item"_s, .maxLength = 47},
                {.name = u"txtTOItem"_s,
                 .label = u"To Item"_s,
                 .maxLength = 47,
                 .defaultValue = zs(47)},
                {.name = u"txtFromWarehouse"_s, .label = u"From Warehouse"_s, .maxLength = 6},
                {.name = u"txtToWarehouse"_s,
                 .label = u"To Warehouse"_s,
                 .maxLength = 6,
                 .defaultValue = zs(6),
                 .required = true},
                {.name = u"txtSentToWMS"_s,
                 .label = u"Sent To WMS"_s,
                 .maxLength = 1,
                 .defaultValue = u"1"_s,
                 .required = true,
                 .toolTip = sentToolTip},
            },
            .parameterOrder = {u"txtFromWarehouse"_s, u"txtToWarehouse"_s, u"txtFromItem"_s,
                               u"txtTOItem"_s, u"txtSentToWMS"_s},
            .appendSourceLetter = true,
        },
        {
            .name = u"frInboundOutbound"_s,
            .clearButton = u"cmdIOClear"_s,
            .batchButton = u"cmdIOBatch"_s,
            .defaultButton = u"cmdIODefault"_s,
            .boxes = {
                {.name = u"txtFromOrderOrigin"_s,
                 .label = u"From Order Origin"_s,
                 .maxLength = 3,
                 .defaultValue = u"1"_s},
                {.name = u"txtToOrderOrigin"_s,
                 .label = u"To Order Origin"_s,
                 .maxLength = 3,
                 .defaultValue = u"101"_s,
                 .required = true},
                {.name = u"txtFromOrder"_s, .label = u"From Order"_s, .maxLength = 9},
                {.name = u"txtToOrder"_s,
                 .label = u"To Order"_s,
                 .maxLength = 9,
                 .defaultValue = zs(9),
                 .required = true},
                {.name = u"txtFromPosNo"_s,
                 .label = u"From Position No."_s,
                 .maxLength = 5,
                 .defaultValue = u"0"_s},
                {.name = u"txtToPOSNo"_s,
                 .label = u"To Position No."_s,
                 .maxLength = 5,
                 .defaultValue = u"9999"_s,
                 .required = true},
                {.name = u"txtFromSeqNo"_s,
                 .label = u"From Sequence No."_s,
                 .maxLength = 10,
                 .defaultValue = u"0"_s},
                {.name = u"txtToSeqNo"_s,
                 .label = u"To Sequence No."_s,
                 .maxLength = 10,
                 .required = true,
                 .defaultKind = DefaultKind::ToSequence},
                {.name = u"txtFromSet"_s,
                 .label = u"From Set"_s,
                 .maxLength = 5,
                 .defaultValue = u"0"_s},
                {.name = u"txtToSet"_s,
                 .label = u"To Set"_s,
                 .maxLength = 5,
                 .defaultValue = u"9999"_s,
                 .required = true},
                {.name = u"txtIBSentToWMS"_s,
                 .label = u"Sent To WMS"_s,
                 .maxLength = 1,
                 .defaultValue = u"1"_s,
                 .toolTip = sentToolTip},
            },
            .parameterOrder = {u"txtFromOrderOrigin"_s, u"txtToOrderOrigin"_s, u"txtFromOrder"_s,
                               u"txtToOrder"_s, u"txtFromSet"_s, u"txtToSet"_s,
                               u"txtFromPosNo"_s, u"txtToPOSNo"_s, u"txtFromSeqNo"_s,
                               u"txtToSeqNo"_s, u"txtIBSentToWMS"_s},
        },
        {
            .name = u"frMPS"_s,
            .clearButton = u"cmdMPSClear"_s,
            .batchButton = u"cmdMPSBatch"_s,
            .defaultButton = u"cmdMpsDefault"_s,
            .boxes = {
                {.name = u"txtPlanCode"_s,
                 .label = u"Plan Code"_s,
                 .maxLength = 3,
                 .defaultValue = zs(3),
                 .required = true},
                {.name = u"txtPlanLevel"_s,
                 .label = u"Plan Level"_s,
                 .maxLength = 1,
                 .defaultValue = u"1"_s,
                 .required = true},
                {.name = u"txtFromStartDate"_s,
                 .label = u"From Start Date (yyyy-mm-ddThh:mm:ss)"_s,
                 .defaultKind = DefaultKind::MpsStart},
                {.name = u"txtToEndDate"_s,
                 .label = u"To End Date (yyyy-mm-ddThh:mm:ss)"_s,
                 .required = true,
                 .defaultKind = DefaultKind::MpsEnd},
            },
            .parameterOrder = {u"txtPlanCode"_s, u"txtPlanLevel"_s, u"txtFromStartDate"_s,
                               u"txtToEndDate"_s},
        },
        {
            .name = u"frPlanningData"_s,
            .clearButton = u"cmdPlClear"_s,
            .batchButton = u"cmdPlBatch"_s,
            .defaultButton = u"cmdPlDefault"_s,
            .boxes = {
                {.name = u"txtPlFromOrderOrigin"_s,
                 .label = u"From Order Origin"_s,
                 .maxLength = 3,
                 .defaultValue = u"1"_s,
                 .required = true},
                {.name = u"txtPlToOrderOrigin"_s,
                 .label = u"To Order Origin"_s,
                 .maxLength = 3,
                 .defaultValue = u"101"_s,
                 .required = true},
                {.name = u"txtplFromOrder"_s, .label = u"From Order"_s, .maxLength = 9},
                {.name = u"txtPlToOrder"_s,
                 .label = u"To Order"_s,
                 .maxLength = 9,
                 .defaultValue = zs(9),
                 .required = true},
                {.name = u"txtPlFromSeqNo"_s,
                 .label = u"From Sequence No."_s,
                 .maxLength = 5,
                 .defaultValue = u"0"_s,
                 .required = true},
                {.name = u"txtPlToSeqNo"_s,
                 .label = u"To Sequence No."_s,
                 .maxLength = 10,
                 .defaultValue = u"9999"_s,
                 .required = true},
                {.name = u"txtPlSentToWMS"_s,
                 .label = u"Sent To WMS"_s,
                 .maxLength = 1,
                 .defaultValue = u"1"_s,
                 .required = true,
                 .toolTip = sentToolTip},
            },
            .parameterOrder = {u"txtPlFromOrderOrigin"_s, u"txtPlToOrderOrigin"_s,
                               u"txtplFromOrder"_s, u"txtPlToOrder"_s, u"txtPlFromSeqNo"_s,
                               u"txtPlToSeqNo"_s, u"txtPlSentToWMS"_s},
        },
    };
}
// clang-format on
} // namespace

const QList<FrameSpec>& batchFrames()
{
    // Built at the first call and unchanged until the program ends, so references and pointers
    // into it can be kept.
    static const QList<FrameSpec> frames = makeFrames();
    return frames;
}

const FrameSpec* batchFrame(const QString& name)
{
    // The loop variable refers to the stored frame, not to a copy, so its address stays valid
    // after the return.
    for (const FrameSpec& frame : batchFrames())
        if (frame.name == name)
            return &frame;
    // An unknown name, or one in another case, gives null, which the caller must test for.
    return nullptr;
}

// The date and the interface come in through the context, so the same context gives the same text
// each time.
QString defaultValueOf(const BoxSpec& box, const DefaultContext& context)
{
    switch (box.defaultKind) {
    case DefaultKind::ToSequence:
        // The long bound needs both conditions: list task 2 and an interface other than escon.
        // List task 2 with escon gives 9999, as does any other list task. The name is lowered
        // before comparing, so the case in which it is passed does not matter.
        return context.listTask == 2 && context.interfaceName.toLower() != interfaces::escon
                   ? QStringLiteral("999999999")
                   : QStringLiteral("9999");
    case DefaultKind::MpsStart:
        // For 17 December 2026 this is 2026-12-17T00:00:00, in the form the box's label asks for.
        return context.today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
    case DefaultKind::MpsEnd:
        // The last second of the same day, so the two date defaults together span one whole day.
        return context.today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T23:59:59");
    case DefaultKind::Fixed:
        // The remaining kind takes the text from the table, which is empty for a box that must
        // start blank.
        break;
    }
    return box.defaultValue;
}

QString itemsSourceLetter(const QString& interfaceName)
{
    // Any name but fidaware, an empty one included, gives "e"; upper and lower case are treated
    // alike.
    return interfaceName.toLower() == interfaces::fidaware ? QStringLiteral("f")
                                                             : QStringLiteral("e");
}

// Example: frItems with warehouses A1 to B2, items 100 to 200, sent 1 and the fidaware interface
// gives "A1;B2;100;200;1;f".
QString buildParameterText(const FrameSpec& frame, const QHash<QString, QString>& values,
                           const QString& interfaceName)
{
    QStringList parts;
    // The fields are told apart by position alone, so an empty or absent value still adds its
    // empty field; leaving it out would shift all that follow.
    for (const QString& name : frame.parameterOrder)
        parts.append(trimBlanks(values.value(name)));
    // Comes after the boxes' values, so the letter is the last field; in the table only frItems
    // asks for it.
    if (frame.appendSourceLetter)
        parts.append(itemsSourceLetter(interfaceName));
    return parts.join(QLatin1Char(';'));
}

const BoxSpec* firstMissingRequired(const FrameSpec& frame, const QHash<QString, QString>& values)
{
    // Goes by the order of boxes, not of parameters: in frInboundOutbound, with txtToPOSNo and
    // txtToSet both empty, the answer is txtToPOSNo, although txtToSet comes earlier in the
    // parameter text. A name absent from values counts as empty. The pointer leads into the frame
    // passed in and is valid only as long as that frame.
    for (const BoxSpec& box : frame.boxes)
        if (box.required && values.value(box.name).isEmpty())
            return &box;
    // Null means that no required box is empty, so the request can be built.
    return nullptr;
}

} // namespace kestro::requests
