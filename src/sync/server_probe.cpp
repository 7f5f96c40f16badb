/*
 * Finds out in words why a sync with the server fails, by reading the account from the
 * configuration, running its password command and putting one question to the server. A probe
 * moves forward on Qt signals: start runs the command, password_ended passes its first line to
 * ask, and send_request and take_answer follow on the socket. Both phases share one timer, rewired
 * between them. Whatever happens first reaches end, which lets only one finding through and hands
 * it to the callback from the event loop. An empty finding means there is nothing to report, which
 * covers more than a good answer: a redirect gives it too.
 */
#include "sync/server_probe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QSslSocket>
#include <QTcpSocket>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "platform/text_file.h"
#include "sync/vdirsyncer_setup.h"

namespace caldav_sync {

namespace {

constexpr const char* propfind_body =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop></d:propfind>\n";

constexpr qint64 read_buffer_bytes = 64 * 1024;
constexpr qsizetype head_limit_bytes = 64 * 1024;

// Compared with a whole line, brackets included, so trailing blanks or another storage's name do
// not match.
constexpr const char* account_section = "[storage quillmere_server]";

std::string seconds_words(int ms) { return duration_words(ms); }

}  // namespace

std::vector<std::string> json_strings(const std::string& value)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '"')
            continue;
        std::string s;
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            s += value[i];
        }
        out.push_back(s);
    }
    return out;
}

// Goes line by line and heeds only "name = value" lines under the account's section header; any
// other header switches reading off again. The URL and the password command are required, while a
// missing user name stays empty. If a name comes twice, the later value wins.
std::optional<t_account> read_account(const std::string& config)
{
    t_account account;
    bool have_url = false, have_fetch = false;
    bool in_account = false;
    size_t start = 0;
    while (start < config.size()) {
        size_t end = config.find('\n', start);
        if (end == std::string::npos)
            end = config.size();
        const std::string line = config.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.front() == '[')
            in_account = line == account_section;
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos || !in_account)
            continue;
        const std::string name = line.substr(0, eq);
        const std::vector<std::string> values = json_strings(line.substr(eq + 3));
        if (name == "url" && values.size() == 1) {
            account.url = values[0];
            have_url = true;
        } else if (name == "username" && values.size() == 1) {
            // The first string has to be "command" and at least one word must follow it; only the
            // words after it are kept.
            account.user = values[0];
        } else if (name == "password.fetch" && values.size() >= 2 && values[0] == "command") {
            account.password_command.assign(values.begin() + 1, values.end());
            have_fetch = true;
        }
    }
    if (!have_url || !have_fetch)
        return std::nullopt;
    account.password_command = without_password_wrapper(account.password_command);
    // An account that is returned has at least one word in its command, which start relies on when
    // it takes element 0 as the program.
    if (account.password_command.empty())
        return std::nullopt;
    return account;
}

// Only puts into words how a run ended; running the command is the caller's work. An exit status
// of 0 counts as success whatever was printed, even nothing.
std::optional<std::string> password_failure(const t_run_end& end, const t_leash& leash)
{
    using t_how = t_run_end::t_how;
    switch (end.how) {
    case t_how::exited:
        if (end.exit_code == 0)
            return std::nullopt;
        return "the password command failed (exit status " + std::to_string(end.exit_code) + ")";
    case t_how::crashed: return std::string("the password command ended abnormally");
    case t_how::quiet_too_long:
    case t_how::too_long:
        return "the password command did not finish within " + seconds_words(leash.total_ms) + " and was stopped";
    case t_how::not_started: return std::string("the password command could not be started");
    }
    return std::nullopt;
}

t_server_probe::t_server_probe(QObject* parent, t_account account, t_probe_limits limits, t_done done)
    : QObject(parent), account_(std::move(account)), limits_(limits), done_(std::move(done))
{
    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
}

t_server_probe::~t_server_probe()
{
    // Set before the kill, because waiting for the process can deliver its signals here, and end
    // must then not schedule a callback.
    ended_ = true;
    if (password_ != nullptr && password_->state() != QProcess::NotRunning) {
        password_->kill();
        password_->waitForFinished(1'000);
    }
    if (socket_ != nullptr)
        socket_->abort();
}

void t_server_probe::start()
{
    password_ = new QProcess(this);
    // The command's error output goes to this program's own, so that only its standard output is
    // collected as the password.
    password_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    put_on_leash(*password_, limits_.password);
    connect(password_, &QProcess::readyReadStandardOutput, this, [this] { output_ += password_->readAllStandardOutput(); });
    connect(password_, &QProcess::finished, this, [this] { password_ended(); });
    connect(password_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(password_failure({}, limits_.password));
    });
    connect(limit_, &QTimer::timeout, this, [this] {
        t_run_end late;
        late.how = t_run_end::t_how::too_long;
        // Disconnected before the kill, so that the end of the killed process does not arrive in
        // password_ended as a crash.
        password_->disconnect(this);
        password_->kill();
        end(password_failure(late, limits_.password));
    });
    QStringList args;
    // The words go to the program as separate arguments, with no shell to split or expand them.
    for (size_t i = 1; i < account_.password_command.size(); ++i)
        args << QString::fromStdString(account_.password_command[i]);
    password_->start(QString::fromStdString(account_.password_command[0]), args);
    // A command that reads its input meets the end at once instead of waiting for someone to type.
    password_->closeWriteChannel();
    limit_->start(limits_.password.total_ms);
}

void t_server_probe::password_ended()
{
    limit_->stop();
    // The timer serves the answer next. Without this its old handler would stay connected and
    // blame the password command for a slow server.
    limit_->disconnect(this);
    // Takes what has arrived since the last readyRead, before the output is judged complete.
    output_ += password_->readAllStandardOutput();
    t_run_end run;
    run.how = password_->exitStatus() == QProcess::NormalExit ? t_run_end::t_how::exited : t_run_end::t_how::crashed;
    run.exit_code = password_->exitCode();
    if (const auto failed = password_failure(run, limits_.password)) {
        end(failed);
        return;
    }
    // vdirsyncer takes the first line of what the command prints.
    QByteArray password = output_.left(output_.indexOf('\n') < 0 ? output_.size() : output_.indexOf('\n'));
    output_.fill('\0');
    output_.clear();
    ask(password);
    password.fill('\0');
}

// One request on a socket of our own, read in this thread in small pieces:
// an answer without end is counted, never held.
void t_server_probe::ask(const QByteArray& password)
{
    const QUrl url(QString::fromStdString(account_.url));
    const bool tls = url.scheme() == QStringLiteral("https");
    socket_ = tls ? new QSslSocket(this) : new QTcpSocket(this);
    // Qt stops taking data from the network while this much lies unread, which bounds memory
    // however fast the server sends.
    socket_->setReadBufferSize(read_buffer_bytes);
    // Encoded, since a blank in the path would break the request line: "My Cal" goes out as
    // "My%20Cal".
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += "?" + url.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray credentials = QByteArray::fromStdString(account_.user) + ":" + password;
    const QByteArray body(propfind_body);
    // The port is -1 when the URL names none, and Host then carries the name alone. Depth 0 asks
    // about the calendar itself and not its items. Connection: close asks the server to hang up
    // after answering, which ends an answer that states no length.
    request_ = "PROPFIND " + path + " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toUtf8() +
               (url.port() > 0 ? ":" + QByteArray::number(url.port()) : QByteArray()) +
               "\r\nAuthorization: Basic " + credentials.toBase64() +
               "\r\nDepth: 0\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    connect(socket_, &QTcpSocket::readyRead, this, [this] { take_answer(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { take_answer(true); });
    // A server hanging up is a normal end of an answer, so what is still buffered is read first.
    // Other errors, a failed TLS handshake among them, end the probe.
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            take_answer(true);
        else
            end("the server cannot be reached (" + socket_->errorString().toStdString() + ")");
    });
    connect(limit_, &QTimer::timeout, this, [this] {
        end("the server does not answer (nothing whole within " + seconds_words(limits_.answer_ms) + ")");
    });
    // Started once and not renewed by arriving data, so it covers connecting, the handshake and
    // the whole answer; a server that sends a byte now and then runs out of time too.
    limit_->start(limits_.answer_ms);
    const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket_);
        // Waits for encrypted rather than connected, so the request with its password is written
        // only after the handshake.
        connect(ssl, &QSslSocket::encrypted, this, [this] { send_request(); });
        ssl->connectToHostEncrypted(url.host(), port);
    } else {
        connect(socket_, &QTcpSocket::connected, this, [this] { send_request(); });
        socket_->connectToHost(url.host(), port);
    }
}

void t_server_probe::send_request()
{
    socket_->write(request_);
    request_.fill('\0');  // it holds the password
    request_.clear();
}

// Runs for each arrival and once more when the connection closes. Until status_ is set, pieces
// gather in head_; afterwards they are counted and dropped except for the last 8 bytes.
void t_server_probe::take_answer(bool closed)
{
    if (ended_)
        return;
    while (socket_->bytesAvailable() > 0) {
        const QByteArray piece = socket_->read(read_buffer_bytes);
        if (status_ == 0) {
            head_ += piece;
            // Searched in all of head_, so a blank line split between two pieces is still found.
            const qsizetype end_of_head = head_.indexOf("\r\n\r\n");
            if (end_of_head < 0) {
                if (head_.size() > head_limit_bytes) {
                    end(std::string("the server's answer does not end (its head alone is larger than 64 KB)"));
                    return;
                }
                continue;
            }
            if (!read_head(end_of_head))
                return;
            // Bytes behind the blank line already belong to the body: with the head ending at 200
            // and 250 bytes read, 46 are counted.
            received_ = head_.size() - (end_of_head + 4);
            tail_ = head_.right(8);
        } else {
            received_ += piece.size();
            tail_ = (tail_ + piece).right(8);
        }
        if (received_ > limits_.most_bytes) {
            end("the server's answer does not end (more than " + std::to_string(limits_.most_bytes / (1024 * 1024)) +
                " MB to one question)");
            return;
        }
        // The body is whole when the stated length is reached or the closing zero chunk has come.
        // With neither header, only the close, the size limit or the timer ends the wait.
        if ((length_ >= 0 && received_ >= length_) || (chunked_ && tail_.endsWith("\r\n0\r\n\r\n")) ||
            (chunked_ && tail_.endsWith("0\r\n\r\n") && received_ == 5)) {
            end(std::nullopt);
            return;
        }
    }
    // After a good head a close counts as an answer, even if the body was cut short, because the
    // status has already told enough.
    if (closed)
        end(status_ == 0 ? std::optional<std::string>("the server closed the connection without an answer")
                         : std::nullopt);
}

// The status line and the headers that say where the body ends; false when
// the status alone has said what there is to say.
bool t_server_probe::read_head(qsizetype end_of_head)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // "HTTP/1.1 503 Service Unavailable" gives 503 as word 1 and the reason from word 2 on.
    const QList<QByteArray> lines = head_.left(end_of_head).split('\n');
    const QList<QByteArray> status_line = lines.value(0).trimmed().split(' ');
    bool number = false;
    status_ = status_line.value(1).toInt(&number);
    if (!number || !status_line.value(0).startsWith("HTTP/")) {
        status_ = -1;
        end(std::string("the server's answer is no HTTP"));
        return false;
    }
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower(), value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length_ = value.toLongLong();
        else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
            chunked_ = true;
    }
    // The order matters: the statuses with words of their own come before the general test for 400
    // and above.
    if (status_ == 401 || status_ == 403) {
        end(std::string(text_refused_password));
    } else if (status_ == 404 || status_ == 410) {
        end(std::string("no such calendar on the server"));
    } else if (status_ >= 400) {
        QByteArray told = "the server answered with an error (HTTP status " + QByteArray::number(status_);
        if (const QByteArray reason = status_line.mid(2).join(' '); !reason.isEmpty())
            told += " " + reason;
        end((told + ")").toStdString());
    } else if (status_ < 200 || status_ >= 300) {
        end(std::nullopt);  // a redirect or the like: vdirsyncer's own words then
    } else {
        return true;
    }
    return false;
}

// The first finding wins and later calls do nothing. The socket is disconnected from the probe
// before the abort, whose own signals would otherwise come back into take_answer.
void t_server_probe::end(std::optional<std::string> found)
{
    if (std::exchange(ended_, true))
        return;
    limit_->stop();
    if (socket_ != nullptr) {
        socket_->disconnect(this);
        socket_->abort();
    }
    // Called from the reply's or the process's own signal: the caller may delete this afterwards.
    QTimer::singleShot(0, this, [this, found] { done_(found); });
}

std::optional<std::string> probe_server(const t_sync_paths& paths, const t_probe_limits& limits)
{
    const std::optional<std::string> config = platform::read_file_if_exists(paths.config());
    const std::optional<t_account> account = config ? read_account(*config) : std::nullopt;
    if (!account)
        return std::nullopt;
    // The command has no application of its own: the network needs one.
    static int argc = 1;
    // QCoreApplication keeps references to argc and argv, so they have to live as long as the
    // application does, hence static.
    static char name[] = "quillmere-messages";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        static QCoreApplication application(argc, argv);
    std::optional<std::string> found;
    QEventLoop loop;
    // The callback comes through a zero timer, so quit cannot run before exec has begun, even if
    // the probe ends inside start. The probe is declared after found and loop and is destroyed
    // before them.
    t_server_probe probe(nullptr, *account, limits, [&](std::optional<std::string> f) {
        found = std::move(f);
        loop.quit();
    });
    probe.start();
    loop.exec();
    return found;
}

}  // namespace caldav_sync
