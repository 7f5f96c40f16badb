/*
 * Turns the XML of a PROPFIND answer into t_dav_resource records and works on the URLs found in
 * them. parse_multistatus walks the body once, front to back, handing each response down through
 * propstat and prop to the readers of single properties. Each reader is entered on a start element
 * and leaves on that element's end, so the loop above it goes on with the next sibling; a new
 * reader must keep to this. The readers report no XML errors themselves: parse_multistatus checks
 * for them once, at the end.
 */
#include "sync/calendar_discovery.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace caldav_sync {

namespace {

constexpr const char* dav_ns = "DAV:";
constexpr const char* caldav_ns = "urn:ietf:params:xml:ns:caldav";
constexpr const char* apple_ns = "http://apple.com/ns/ical/";
// A colour is a few characters; anything longer is no colour.
constexpr qsizetype max_colour_chars = 16;
// A listing of more is no account of one user's calendars.
constexpr size_t max_responses = 10'000;

bool is(const QXmlStreamReader& xml, const char* ns, const char* name)
{
    // Compares the namespace itself and not the prefix, so "D:href" and a plain "href" under a
    // default namespace are alike.
    return xml.namespaceUri() == QLatin1String(ns) && xml.name() == QLatin1String(name);
}

// The href inside the element the reader stands on (current-user-principal, calendar-home-set).
std::optional<std::string> href_inside(QXmlStreamReader& xml)
{
    // The first href is kept, later ones are skipped, and nothing is given where there is none. A
    // child element inside an href is an error to the reader, which makes parse_multistatus give
    // up the whole body.
    std::optional<std::string> out;
    while (xml.readNextStartElement()) {
        if (is(xml, dav_ns, "href") && !out)
            out = xml.readElementText().trimmed().toStdString();
        else
            xml.skipCurrentElement();
    }
    return out;
}

void read_resource_type(QXmlStreamReader& xml, t_dav_resource& r)
{
    while (xml.readNextStartElement()) {
        if (is(xml, dav_ns, "collection"))
            r.collection = true;
        else if (is(xml, caldav_ns, "calendar"))
            r.calendar = true;
        // Needed after a match too: otherwise the next readNextStartElement would meet the end of
        // this child and end the loop early.
        xml.skipCurrentElement();
    }
}

void read_components(QXmlStreamReader& xml, t_dav_resource& r)
{
    // A set that is given replaces the default of true: one that names VTODO alone leaves events
    // false.
    r.events = false;
    while (xml.readNextStartElement()) {
        if (is(xml, caldav_ns, "comp") && xml.attributes().value(QLatin1String("name")).compare(QLatin1String("VEVENT"), Qt::CaseInsensitive) == 0)
            r.events = true;
        xml.skipCurrentElement();
    }
}

void read_prop(QXmlStreamReader& xml, t_dav_resource& r)
{
    while (xml.readNextStartElement()) {
        if (is(xml, dav_ns, "resourcetype"))
            read_resource_type(xml, r);
        else if (is(xml, dav_ns, "displayname"))
            r.display_name = xml.readElementText(QXmlStreamReader::SkipChildElements).toStdString();
        else if (is(xml, apple_ns, "calendar-color")) {
            const QString colour = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            r.colour = colour.size() <= max_colour_chars ? colour.toStdString() : std::string();
        } else if (is(xml, dav_ns, "current-user-principal"))
            r.principal = href_inside(xml);
        else if (is(xml, caldav_ns, "calendar-home-set"))
            r.calendar_home = href_inside(xml);
        else if (is(xml, caldav_ns, "supported-calendar-component-set"))
            read_components(xml, r);
        else
            xml.skipCurrentElement();
    }
}

// Only the properties of a propstat whose status is 200 are taken.
void read_propstat(QXmlStreamReader& xml, t_dav_resource& r)
{
    // Read into a copy, since the status may come after the prop: a 404 propstat with an empty
    // displayname must not wipe one already found. A propstat without a status counts as good.
    t_dav_resource found = r;
    bool ok = true;
    while (xml.readNextStartElement()) {
        if (is(xml, dav_ns, "prop"))
            read_prop(xml, found);
        else if (is(xml, dav_ns, "status"))
            ok = xml.readElementText().contains(QLatin1String(" 200"));
        else
            xml.skipCurrentElement();
    }
    if (ok)
        r = found;
}

t_dav_resource read_response(QXmlStreamReader& xml)
{
    t_dav_resource r;
    while (xml.readNextStartElement()) {
        if (is(xml, dav_ns, "href"))
            r.href = xml.readElementText().trimmed().toStdString();
        else if (is(xml, dav_ns, "propstat"))
            read_propstat(xml, r);
        else
            xml.skipCurrentElement();
    }
    return r;
}

std::string without_slash(std::string url)
{
    // The size check leaves a lone "/" as it is.
    while (url.size() > 1 && url.back() == '/')
        url.pop_back();
    return url;
}

}  // namespace

// read_prop picks out these same six properties; one added here is skipped until it is read there
// as well.
const char* const propfind_body =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" xmlns:a=\"http://apple.com/ns/ical/\">"
    "<d:prop><d:resourcetype/><d:displayname/><d:current-user-principal/><c:calendar-home-set/>"
    "<c:supported-calendar-component-set/><a:calendar-color/></d:prop></d:propfind>\n";

std::optional<std::vector<t_dav_resource>> parse_multistatus(const std::string& body)
{
    QXmlStreamReader xml(QByteArray::fromStdString(body));
    if (!xml.readNextStartElement() || !is(xml, dav_ns, "multistatus"))
        return std::nullopt;
    std::vector<t_dav_resource> out;
    while (xml.readNextStartElement()) {
        if (is(xml, dav_ns, "response") && out.size() < max_responses)
            out.push_back(read_response(xml));
        else
            xml.skipCurrentElement();
    }
    // A body cut off midway ends up here, and the responses already read are dropped with it, so a
    // caller does not take part of a listing for the whole.
    if (xml.hasError())
        return std::nullopt;
    return out;
}

std::string resolved_url(const std::string& base, const std::string& href)
{
    // Encoded as the server gave it: a decoded blank or '%' would name another collection.
    return QUrl(QString::fromStdString(base))
        .resolved(QUrl(QString::fromStdString(href)))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

std::string calendar_segment(const std::string& href)
{
    // With the trailing slash left on, "/cal/work/" would give an empty name instead of "work".
    const std::string path = without_slash(QUrl(QString::fromStdString(href)).path().toStdString());
    const size_t slash = path.rfind('/');
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)))
        .toStdString();
}

bool same_collection(const std::string& a, const std::string& b)
{
    // Both have to be whole URLs: a bare path has no scheme or host, so it goes through
    // resolved_url first. Query and user name play no part.
    const QUrl x(QString::fromStdString(a)), y(QString::fromStdString(b));
    return x.scheme() == y.scheme() && x.host() == y.host() && x.port() == y.port() &&
           without_slash(x.path().toStdString()) == without_slash(y.path().toStdString());
}

}  // namespace caldav_sync
