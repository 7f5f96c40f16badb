#include "app/dbus_notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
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
// A service that does not answer must not hold the window for long.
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

QDBusArgument& operator<<(QDBusArgument& out, const t_image_data& data)
{
    const QImage rgba = data.image.convertToFormat(QImage::Format_RGBA8888);
    out.beginStructure();
    out << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(rgba.constBits()), static_cast<int>(rgba.sizeInBytes()));
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, t_image_data&)
{
    return in;  // never read back
}

QString markup_escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

}  // namespace

namespace app {

t_dbus_notifier::t_dbus_notifier()
{
    qDBusRegisterMetaType<t_image_data>();
}

bool t_dbus_notifier::body_is_markup()
{
    if (!markup_) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, object_path, interface,
                                                           QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, call_timeout_ms);
        if (!reply.isValid())
            return false;
        markup_ = reply.value().contains(QStringLiteral("body-markup"));
    }
    return *markup_;
}

std::optional<uint32_t> t_dbus_notifier::notify(const std::string& title, const std::string& body, std::string& why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        why = "no session bus";
        return std::nullopt;
    }
    if (!listening_)
        listening_ = bus.connect(service, object_path, interface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(action_invoked(uint, QString)));
    // A text is the user's own: where the service reads markup, a "<" in it
    // must stay a "<".
    QString text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    if (body_is_markup())
        text = markup_escaped(text);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmere"));
    const t_image_data icon{widgets::quillmere_icon_image(icon_size)};
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(icon));
    QDBusMessage call = QDBusMessage::createMethodCall(service, object_path, interface, QStringLiteral("Notify"));
    call << QStringLiteral("Quillmere") << uint(0) << QStringLiteral("quillmere")
         << QString::fromUtf8(title.c_str()) << text
         << QStringList{default_key, QStringLiteral("Show"), show_key, QStringLiteral("Show")} << hints << int(-1);
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, call_timeout_ms);
    if (!reply.isValid()) {
        why = reply.error().message().toStdString();
        if (why.empty())
            why = reply.error().name().toStdString();
        return std::nullopt;
    }
    return reply.value();
}

void t_dbus_notifier::action_invoked(uint id, const QString& action_key)
{
    if ((action_key == show_key || action_key == default_key) && on_show)
        on_show(id);
}

// ---------------------------------------------------------------- the maker

namespace {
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

void set_notifier_maker(std::function<std::unique_ptr<session::t_notifier>()> maker)
{
    notifier_maker() = std::move(maker);
}

}  // namespace app
