#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestro::requests {

// How a box of a batch download frame gets its default value.
enum class DefaultKind {
    Fixed,      // the text in defaultValue
    ToSequence, // nine 9s for inbound orders outside ESCON, four otherwise
    MpsStart,   // today at 00:00:00
    MpsEnd,     // today at 23:59:59
};

// One single-line box of a frame. Every member after label has a default, so that a box names
// only what it changes.
struct BoxSpec {
    QString name; // control name, e.g. "txtGenFrom"; its label is "lbl" + the part after "txt"
    QString label;
    int maxLength = 0; // 0: no limit
    QString defaultValue{};
    bool required = false;
    QString toolTip{};
    DefaultKind defaultKind = DefaultKind::Fixed;

    QString labelName() const { return QStringLiteral("lbl") + name.mid(3); }
};

// One parameter frame of the batch download window.
struct FrameSpec {
    QString name;        // "frGeneral", ...
    QString clearButton; // "cmdGenClear", ...
    QString batchButton;
    QString defaultButton;
    QList<BoxSpec> boxes;            // in display order
    QStringList parameterOrder;      // box names in the order of the parameter text
    bool appendSourceLetter = false; // the items text ends with the source system's letter
};

// What the context-dependent defaults depend on.
struct DefaultContext {
    qint16 listTask = 0;
    QString interfaceName;
    QDate today;
};

// The five frames, in display order.
const QList<FrameSpec>& batchFrames();
const FrameSpec* batchFrame(const QString& name);

QString defaultValueOf(const BoxSpec& box, const DefaultContext& context);

// "f" for the Fidaware interface, "e" for every other.
QString itemsSourceLetter(const QString& interfaceName);

// The frame's values (by box name, as typed) in parameter order, each trimmed of blanks, joined
// by ";" with nothing around the separators; an empty value stays between its separators.
QString buildParameterText(const FrameSpec& frame, const QHash<QString, QString>& values,
                           const QString& interfaceName);

// The first required box that is empty as typed (no trimming), or nullptr.
const BoxSpec* firstMissingRequired(const FrameSpec& frame, const QHash<QString, QString>& values);

} // namespace kestro::requests
