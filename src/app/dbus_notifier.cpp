/*
 * Sends desktop notifications over the session bus and reports each outcome through the caller's
 * done callback. Requests queue in waiting_ until the service has said whether it reads markup;
 * that answer is kept in markup_, and later requests go straight out. Calls are asynchronous and
 * bounded by a timeout, so they need a running event loop. A click on a notification comes back
 * separately as ActionInvoked and reaches on_show.
 */
#include "app/dbus_notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include "widgets/icon.h"

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString object_path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString show_key = QStringLiteral("show");
const QString default_key = QStringLiteral("default");
// A service that has not answered by then counts as one that does not.
constexpr int call_timeout_ms = 3000;
constexpr int icon_size = 48;

// The "image-data" hint: the icon's pixels as the notification service takes
// them, so that it shows whether or not the icon is installed in a theme.
struct t_image_data {
    QImage image;
};

}  // namespace

Q_DECLARE_METATYPE(t_image_data)

namespace {

// Fields in the order the notification standard sets: width, height, bytes per line, alpha
// present, bits per channel, channels, pixels. The conversion makes the last numbers true; a 48 by
// 48 icon has 192 bytes per line and 9216 in all.
QDBusArgument& operator<<(QDBusArgument& out, const t_image_data& data)
{
    const QImage rgba = data.image.convertToFormat(QImage::Format_RGBA8888);
    out.beginStructure();
    out << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(rgba.constBits()), static_cast<int>(rgba.sizeInBytes()));
    out.endStructure();
    return out;
}

// Has to exist because qDBusRegisterMetaType needs both operators.
const QDBusArgument& operator>>(const QDBusArgument& in, t_image_data&)
{
    return in;  // never read back
}

QString markup_escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

session::t_notify_answer failure_of(const QDBusError& error)
{
    // Some errors carry no message; their D-Bus name is then the reason given.
    std::string why = error.message().toStdString();
    if (why.empty())
        why = error.name().toStdString();
    // NoReply: the call's time ran out; a service that never answers.
    return {std::nullopt, why, error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout};
}

}  // namespace

namespace app {

t_dbus_notifier::t_dbus_notifier()
{
    // Must precede the first send: QtDBus cannot marshal the type inside a variant until it is
    // registered.
    qDBusRegisterMetaType<t_image_data>();
}

// Without a bus, done is called before this returns; otherwise it comes later from the event loop.
void t_dbus_notifier::notify(const std::string& title, const std::string& body, t_done done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done({std::nullopt, "no session bus", false});
        return;
    }
    // Subscribed before anything is sent, so that an early click is not missed; a failed attempt
    // is repeated with the next notification.
    if (!listening_)
        listening_ = bus.connect(service, object_path, interface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(action_invoked(uint, QString)));
    waiting_.push_back({title, body, std::move(done)});
    // Tests whether the answer is known, not what it is: a service without markup also sends at
    // once. While the question is open, further requests just join the queue.
    if (markup_)
        send_waiting();
    else if (!asking_capabilities_)
        ask_capabilities();
}

// Whether the service reads the body as markup, asked once before the first
// notification; the notifications wait for the answer.
void t_dbus_notifier::ask_capabilities()
{
    asking_capabilities_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(service, object_path, interface,
                                                       QStringLiteral("GetCapabilities"));
    // The watcher is a child of the notifier, so an answer that comes after the notifier's end
    // calls nothing.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, call_timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Cleared before the callbacks run, so that a done which calls notify again can start a
        // new question.
        asking_capabilities_ = false;
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            // Asked again with the next notification, which may find the service.
            fail_waiting(failure_of(reply.error()));
            return;
        }
        markup_ = reply.value().contains(QStringLiteral("body-markup"));
        send_waiting();
    });
}

void t_dbus_notifier::send_waiting()
{
    std::vector<t_request> requests = std::exchange(waiting_, {});
    for (t_request& r : requests)
        send(r);
}

void t_dbus_notifier::fail_waiting(const session::t_notify_answer& answer)
{
    // The queue is emptied before the calls: a done may call notify, which would add to the vector
    // being walked.
    std::vector<t_request> requests = std::exchange(waiting_, {});
    for (t_request& r : requests)
        r.done(answer);
}

// Moves done out of the request, which must not be used again afterwards.
void t_dbus_notifier::send(t_request& request)
{
    // A text is the user's own: where the service reads markup, a "<" in it
    // must stay a "<".
    QString text = QString::fromUtf8(request.body.data(), static_cast<qsizetype>(request.body.size()));
    if (markup_.value_or(false))
        text = markup_escaped(text);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmere"));
    const t_image_data icon{widgets::quillmere_icon_image(icon_size)};
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(icon));
    QDBusMessage call = QDBusMessage::createMethodCall(service, object_path, interface, QStringLiteral("Notify"));
    // The 0 asks for a new notification instead of replacing one, and -1 leaves the display time
    // to the service. Actions are pairs of key and label; "default" is the click on the
    // notification itself, "show" a button. The title is not escaped, as markup applies to the
    // body only.
    call << QStringLiteral("Quillmere") << uint(0) << QStringLiteral("quillmere")
         << QString::fromUtf8(request.title.c_str()) << text
         << QStringList{default_key, QStringLiteral("Show"), show_key, QStringLiteral("Show")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, call_timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(request.done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError())
                    done(failure_of(reply.error()));
                else
                    done({reply.value(), {}, false});
            });
}

// The id is the one done received for that notification, so on_show can match the two.
void t_dbus_notifier::action_invoked(uint id, const QString& action_key)
{
    if ((action_key == show_key || action_key == default_key) && on_show)
        on_show(id);
}

// ---------------------------------------------------------------- the maker

namespace {
// A static inside the function exists from its first use, whatever the order in which other files'
// globals are set up.
std::function<std::unique_ptr<session::t_notifier>()>& notifier_maker()
{
    static std::function<std::unique_ptr<session::t_notifier>()> maker;
    return maker;
}
}  // namespace

std::unique_ptr<session::t_notifier> make_notifier()
{
    if (notifier_maker())
        return notifier_maker()();
    return std::make_unique<t_dbus_notifier>();
}

// Affects only later calls of make_notifier; an empty function brings the D-Bus notifier back.
void set_notifier_maker(std::function<std::unique_ptr<session::t_notifier>()> maker)
{
    notifier_maker() = std::move(maker);
}

}  // namespace app
