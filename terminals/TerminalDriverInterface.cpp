/*
 * Binds a terminal driver, a shared library with a plain function interface, and wraps its
 * functions in methods with Qt types and exceptions. Construction loads the library, compares its
 * interface version and resolves the entry points; registerTerminal then gives the handle that the
 * calls for one terminal pass on. Data goes out and comes in as begin, one call per record, and
 * end, an order left to the caller to keep. Failed results mostly pass through check(), which adds
 * the driver's own last message. The adapter at the end offers part of this through
 * ITerminalDriverBinding, created by the installed factory.
 */
#include "terminals/TerminalDriverInterface.h"

#include "platform/os/OsInstallation.h"
#include "platform/os/SharedLibrary.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using namespace DriverABI;

const QString CR = QStringLiteral("\r");

// Guards folderOverride(). Both are local statics, built on first use, so they also work when
// called during the static initialisation of another source file.
std::mutex& folderMutex()
{
    static std::mutex m;
    return m;
}

// An empty string means that no folder was set. Hold folderMutex() for as long as the returned
// reference is used.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

// A caller-owned out-buffer of the contract: zero-filled before the call,
// its last unit forced to zero after it and read only up to its end, so that
// a driver that forgets the terminating zero cannot make us read past it.
class TTextBuffer {
public:
    // Allocates one unit more than the capacity, so the terminating zero has a place after the
    // longest text. A longer initial text is cut: with capacity 4, "abcdef" is stored as "abcd"
    // and the fifth unit stays zero.
    explicit TTextBuffer(int capacity, const QString& initial = QString())
        : m_units(std::size_t(capacity) + 1, 0)
    {
        const qsizetype n = std::min<qsizetype>(initial.size(), capacity);
        std::copy_n(reinterpret_cast<const char16_t*>(initial.constData()), n, m_units.begin());
    }
    char16_t* data() { return m_units.data(); }
    QString text()
    {
        // With this zero in place the search below finds an end in any case: if the driver filled
        // all 5 units of a buffer of capacity 4, the text is the first 4.
        m_units.back() = 0;
        const auto end = std::find(m_units.begin(), m_units.end(), char16_t(0));
        return QString::fromUtf16(m_units.data(), qsizetype(end - m_units.begin()));
    }

private:
    std::vector<char16_t> m_units;
};

// Makes no copy: the pointer leads into the string's own buffer and holds only while that string
// lives unchanged. It is meant for the arguments of a single driver call.
PWideChar wide(const QString& text)
{
    return reinterpret_cast<PWideChar>(text.constData());
}

LongBool longBool(bool value)
{
    return value ? LB_TRUE : LB_FALSE;
}

// Any non-zero value counts as true, since a driver may report true as -1 as well as 1. Comparing
// with LB_TRUE instead would misread one of them.
bool isTrue(LongBool value)
{
    return value != 0;
}

// A template of the driver's buffer size, the terminating byte the driver
// may write included.
constexpr int TemplateBufferSize = 4097;
// Most bytes of a template sent to a driver. It is one below the buffer size, so the zero-filled
// buffer keeps a zero byte after even the longest template.
constexpr int TemplateCapacity = 4096;

} // namespace

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// folder.
QString TTerminalDriverInterface::driverFolder()
{
    std::lock_guard lock(folderMutex());
    return folderOverride().isEmpty() ? OsDriverFolder() : folderOverride();
}

// An empty folder brings back the system's default. Libraries already loaded stay as they are; the
// new folder counts for later loads, and for the path that libraryPath() reports.
void TTerminalDriverInterface::setDriverFolder(const QString& folder)
{
    std::lock_guard lock(folderMutex());
    folderOverride() = folder;
}

TTerminalDriverInterface::TTerminalDriverInterface(const QString& _driverName)
    : FDriverName(_driverName)
{
    // Held over both steps, so that loading and resolving form one unit towards other users of the
    // loader lock.
    std::lock_guard lock(TSharedLibrary::loaderMutex());
    try {
        load();
        map();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so unload() would
        // not be called. The library is released here, also when it loaded well but map() refused
        // it.
        libraryInstanceHandle.reset();
        throw;
    }
}

TTerminalDriverInterface::~TTerminalDriverInterface()
{
    unload();
}

QString TTerminalDriverInterface::libraryPath() const
{
    return TSharedLibrary::fileNameFor(driverFolder(), FDriverName);
}

void TTerminalDriverInterface::load()
{
    QString reason;
    libraryInstanceHandle = TSharedLibrary::load(driverFolder(), FDriverName, &reason);
    if (!libraryInstanceHandle)
        throw TTerminalDriverInterfaceException(QStringLiteral("Chyba při načtení driveru terminálu: '") + libraryPath()
            + QStringLiteral("'!") + CR + reason);
}

void TTerminalDriverInterface::map()
{
    const QString path = libraryPath();
    // The version comes before all other entry points, because their parameters are known only for
    // a matching interface. A driver without this function, or with another number, is refused
    // before anything else of it is resolved or called.
    FTerminalInterfaceVersion
        = reinterpret_cast<TTerminalInterfaceVersion>(libraryInstanceHandle->resolve("terminalInterfaceVersion"));
    if (!FTerminalInterfaceVersion)
        throw TTerminalDriverInterfaceException(QStringLiteral("Chyba při mapování funkce: terminalInterfaceVersion, "
                                                               "z driveru: '")
            + path + QStringLiteral("'!") + CR + QStringLiteral("Je potřeba nainstalovat novější verzi driveru!"));
    const Integer version = FTerminalInterfaceVersion();
    if (version != InterfaceVersion)
        throw TTerminalDriverInterfaceException(QStringLiteral("Chyba při načtení driveru terminálu: '") + path
            + QStringLiteral("'!") + CR + QStringLiteral("Chybná verze rozhraní driveru. Verze rozhraní driveru je: ")
            + QString::number(version) + CR + QStringLiteral("Očekávaná je verze rozhraní driveru je: ")
            + QString::number(InterfaceVersion) + CR
            + QStringLiteral("Je potřeba nainstalovat odpovídající verzi driveru!"));
    // Deduces the function pointer type from the field, so one lambda serves every signature. It
    // throws at the first missing name; once the constructor has finished, the fields listed below
    // are therefore not null and the methods call them without a test.
    auto mapOne = [&](const char* name, auto& field) {
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(libraryInstanceHandle->resolve(name));
        if (!field)
            throw TTerminalDriverInterfaceException(
                QStringLiteral("Chyba při mapování funkce: %1, z driveru: \"%2\"!").arg(QLatin1String(name), path));
    };
// The first argument becomes the exported name searched for in the library, so it must match the
// driver's export letter for letter, getDeafutParams and beginOfOredrsReceiving included.
// Respelling one here would make the driver fail to load. A new entry point needs its line in this
// list, or its field is not set.
#define X(name, field) mapOne(#name, field);
    X(getDeafutParams, FGetDeafutParams)
    X(editParams, FEditParams)
    X(registerTerminal, FRegisterTerminal)
    X(unRegisterTerminal, FUnRegisterTerminal)
    X(getLastErrorMsg, FGetLastErrorMsg)
    X(beginCommunication, FBeginCommunication)
    X(endCommunication, FEndCommunication)
    X(testOfConnection, FTestOfConnection)
    X(readCurrentKeyID, FReadCurrentKeyID)
    X(readCurrentTemplate, FReadCurrentTemplate)
    X(sendCurrentDateTime, FSendCurrentDateTime)
    X(sendTerminalSetting, FSendTerminalSetting)
    X(menuTypeDescriptionSupported, FMenuTypeDescriptionSupported)
    X(beginOfMenuTypeDescriptionSending, FBeginOfMenuTypeDescriptionSending)
    X(sendMenuTypeDescriptionItem, FSendMenuTypeDescriptionItem)
    X(endOfMenuTypeDescriptionSending, FEndOfMenuTypeDescriptionSending)
    X(menuSupported, FMenuSupported)
    X(beginOfMenuSending, FBeginOfMenuSending)
    X(sendMenuItem, FSendMenuItem)
    X(endOfMenuSending, FEndOfMenuSending)
    X(dispenseTimesSupported, FDispenseTimesSupported)
    X(beginOfDispenseTimesSending, FBeginOfDispenseTimesSending)
    X(sendDispenseTime, FSendDispenseTime)
    X(endOfDispenseTimesSending, FEndOfDispenseTimesSending)
    X(userInformaitonsAreSupported, FUserInformaitonsAreSupported)
    X(templatesAreSupported, FTemplatesAreSupported)
    X(beginOfUserInfoSending, FBeginOfUserInfoSending)
    X(sendUserInfo, FSendUserInfo)
    X(endOfUserInfoSending, FEndOfUserInfoSending)
    X(ordersAreSupported, FOrdersAreSupported)
    X(beginOfOrdersSending, FBeginOfOrdersSending)
    X(sendOrder, FSendOrder)
    X(endOfOrdersSending, FEndOfOrdersSending)
    X(exchangeOrdersAreSupported, FExchangeOrdersAreSupported)
    X(beginOfExchangeOrdersSending, FBeginOfExchangeOrdersSending)
    X(sendExchangeOrder, FSendExchangeOrder)
    X(endOfExchangeOrdersSending, FEndOfExchangeOrdersSending)
    X(LOGMessagesSupported, FLOGMessagesSupported)
    X(beginLOGMessagesReceiving, FBeginLOGMessagesReceiving)
    X(receiveLOGMessage, FReceiveLOGMessage)
    X(endLOGMessagesReceiving, FEndLOGMessagesReceiving)
    X(ordersReceivingSupported, FOrdersReceivingSupported)
    X(beginOfOredrsReceiving, FBeginOfOredrsReceiving)
    X(receiveOfOrderRecord, FReceiveOfOrderRecord)
    X(endOfOrderReceiving, FEndOfOrderReceiving)
    X(dispenseReceivingSupported, FDispenseReceivingSupported)
    X(beginOfDispenseReceiving, FBeginOfDispenseReceiving)
    X(receiveOfDispenseRecord, FReceiveOfDispenseRecord)
    X(endOfDispenseReceiving, FEndOfDispenseReceiving)
#undef X
}

// The function pointers are not cleared and may lead into a library that is gone, so no driver
// call may follow.
void TTerminalDriverInterface::unload()
{
    // The loader lock is taken by the library's own release. dlclose reports
    // no failure that a host could act on, so none is raised from here.
    libraryInstanceHandle.reset();
}

// Only 3 gives an order terminal; every other value, 0 and unknown ones included, gives a dispense
// terminal.
TKindOfTerminal TTerminalDriverInterface::getKindOfTerminalFromDBValue(int _dbValue)
{
    return _dbValue == 3 ? ktOrderTerminal : ktDispenseTerminal;
}

// Puts the caller's text on the first line and the driver's last message for the handle after it.
void TTerminalDriverInterface::raiseDriverError(int tHandle, const QString& text)
{
    throw TTerminalDriverInterfaceException(text + CR + getLastErrorMsg(tHandle));
}

// Returns only on success. Methods that copy driver results into the caller's variables after this
// call therefore leave those variables untouched when the driver fails; a copy moved above the
// check would break that.
void TTerminalDriverInterface::check(LongBool result, int tHandle, const QString& text)
{
    if (!isTrue(result))
        raiseDriverError(tHandle, text);
}

int TTerminalDriverInterface::terminalInterfaceVersion()
{
    return FTerminalInterfaceVersion();
}

// There is no result to check. The buffer starts filled with zeros, so a driver that writes
// nothing gives an empty string.
QString TTerminalDriverInterface::getDeafutParams()
{
    TTextBuffer params(ParamsCapacity);
    FGetDeafutParams(params.data());
    return params.text();
}

// The driver edits the text in place in the buffer, which starts with the current parameters.
// False is handed back as "not confirmed" and not raised as an error, and parameters then keeps
// its old value.
bool TTerminalDriverInterface::editParams(QString& parameters)
{
    TTextBuffer params(ParamsCapacity, parameters);
    const bool confirmed = isTrue(FEditParams(params.data()));
    if (confirmed)
        parameters = params.text();
    return confirmed;
}

// The returned handle is what the other calls take as tHandle, up to unRegisterTerminal.
int TTerminalDriverInterface::registerTerminal(
    const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead, const QString& _parameters)
{
    TTextBuffer errMsg(MessageCapacity);
    const Integer handle
        = FRegisterTerminal(wide(_terminalID), Integer(_kind), _generateDaysAhead, wide(_parameters), errMsg.data());
    // Without a handle getLastErrorMsg() cannot be asked, so the driver writes the reason for a
    // failed registration into errMsg, passed along with the call.
    if (handle == -1)
        throw TTerminalDriverInterfaceException(QStringLiteral("Chyba při registeraci terminálu: '") + _terminalID
            + QStringLiteral("' v driveru!") + CR + errMsg.text());
    return handle;
}

void TTerminalDriverInterface::unRegisterTerminal(int tHandle)
{
    // A negative handle, such as the -1 of a failed registration, is ignored, so clean-up code may
    // call this without knowing whether the terminal was registered.
    if (tHandle < 0)
        return;
    if (!isTrue(FUnRegisterTerminal(tHandle)))
        throw TTerminalDriverInterfaceException(getLastErrorMsg(tHandle));
}

// Does not go through check(): a failed check() itself comes here for the message, and a failure
// would then call itself again.
QString TTerminalDriverInterface::getLastErrorMsg(int tHandle)
{
    TTextBuffer msg(MessageCapacity);
    FGetLastErrorMsg(tHandle, msg.data());
    return msg.text();
}

void TTerminalDriverInterface::beginCommunication(int tHandle, int reason, const QString& connectionString)
{
    check(FBeginCommunication(tHandle, reason, wide(connectionString)), tHandle,
        QStringLiteral("Chyba při zahájení komunikace s terminálem!"));
}

void TTerminalDriverInterface::endCommunication(int tHandle)
{
    check(FEndCommunication(tHandle), tHandle, QStringLiteral("Chyba při ukončení komunikace s terminálem!"));
}

// The driver's message is returned when the test succeeds. On failure this buffer is dropped and
// the exception carries the text of getLastErrorMsg() instead.
QString TTerminalDriverInterface::testOfConnection(int tHandle)
{
    TTextBuffer msg(MessageCapacity);
    check(FTestOfConnection(tHandle, msg.data()), tHandle, QStringLiteral("Chyba při testu spojení s terminálem!"));
    return msg.text();
}

// If the driver reports success but writes no key, the result is an empty string, so callers
// should be ready for one.
QString TTerminalDriverInterface::readCurrentKeyID(int tHandle, int timeoutMS, bool showSplash)
{
    TTextBuffer keyID(ShortTextCapacity);
    check(FReadCurrentKeyID(tHandle, timeoutMS, longBool(showSplash), keyID.data()), tHandle,
        QStringLiteral("Chyba při čtení čísla naposledy načteného ID média z terminálu!"));
    return keyID.text();
}

// The driver is not told the buffer's size; the contract limits it to TemplateBufferSize bytes.
// templateStream may be null when just the size is wanted.
int TTerminalDriverInterface::readCurrentTemplate(int tHandle, QIODevice* templateStream)
{
    const QString text = QStringLiteral("Chyba při čtení aktuální šablony z terminálu!");
    std::vector<std::uint8_t> buffer(TemplateBufferSize, 0);
    Integer templateSize = 0;
    check(FReadCurrentTemplate(tHandle, buffer.data(), &templateSize), tHandle, text);
    // The reported size must be checked before the write below, which reads that many bytes from
    // the buffer: 4097 is still accepted, while 4098 would read past the end.
    if (templateSize < 0 || templateSize > TemplateBufferSize)
        throw TTerminalDriverInterfaceException(text + CR
            + QStringLiteral("Driver ohlásil velikost šablony %1 B, přípustná je 0 až %2 B.")
                  .arg(templateSize)
                  .arg(TemplateBufferSize));
    if (templateSize > 0 && templateStream)
        templateStream->write(reinterpret_cast<const char*>(buffer.data()), templateSize);
    return templateSize;
}

void TTerminalDriverInterface::sendCurrentDateTime(int tHandle, TDateTime dateTime)
{
    check(
        FSendCurrentDateTime(tHandle, dateTime), tHandle, QStringLiteral("Chyba při posílání data a času terminálu!"));
}

void TTerminalDriverInterface::sendTerminalSetting(int tHandle, const QString& name)
{
    check(FSendTerminalSetting(tHandle, wide(name)), tHandle,
        QStringLiteral("Chyba při posílání nastavení do terminálu!"));
}

// Two answers come back: the result says whether the question could be asked, and supported holds
// the reply. It starts as false, so a driver that leaves it alone counts as not supporting the
// feature. The other queries for support follow the same pattern.
bool TTerminalDriverInterface::menuTypeDescriptionSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(FMenuTypeDescriptionSupported(tHandle, &supported), tHandle,
        QStringLiteral("Chyba při zjišťování podpory popisů typu jídla terminálem!"));
    return isTrue(supported);
}

// Announces how many items will follow, one call each. Neither this count nor the last flag of the
// items is compared with what is really sent, so the caller must keep them in step; the same goes
// for the other sending sequences below.
void TTerminalDriverInterface::beginOfMenuTypeDescriptionSending(int tHandle, std::uint32_t count)
{
    check(FBeginOfMenuTypeDescriptionSending(tHandle, count), tHandle,
        QStringLiteral("Chyba při zahájení posílání popisů typu jídla do terminálu!"));
}

void TTerminalDriverInterface::sendMenuTypeDescriptionItem(
    int tHandle, int menuType, const QString& description, bool last)
{
    check(FSendMenuTypeDescriptionItem(tHandle, menuType, wide(description), longBool(last)), tHandle,
        QStringLiteral("Chyba při posílání popisu typu jídla: ") + QString::number(menuType) + QStringLiteral(" - '")
            + description + QStringLiteral("' do terminálu!"));
}

void TTerminalDriverInterface::endOfMenuTypeDescriptionSending(int tHandle)
{
    check(FEndOfMenuTypeDescriptionSending(tHandle), tHandle,
        QStringLiteral("Chyba při ukončení posílání popisů typu jídla do terminálu!"));
}

bool TTerminalDriverInterface::menuSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(
        FMenuSupported(tHandle, &supported), tHandle, QStringLiteral("Chyba při zjišťování podpory menu terminálem!"));
    return isTrue(supported);
}

void TTerminalDriverInterface::beginOfMenuSending(int tHandle, std::uint32_t categoryCount, std::uint32_t count)
{
    check(FBeginOfMenuSending(tHandle, categoryCount, count), tHandle,
        QStringLiteral("Chyba při zahájení posílání menu do terminálu!"));
}

// index, menuItem and menuType are neighbouring integers, so the compiler will not notice a swap;
// keep their order the same as in the driver's function. The error text names the meal: item 2
// with the text Polévka appears as 2 - 'Polévka'.
void TTerminalDriverInterface::sendMenuItem(int tHandle, TDateTime day, TDateTime orderMaxDateTime, int index,
    int menuItem, int menuType, const QString& mealText, const QString& prices, bool last)
{
    check(FSendMenuItem(
              tHandle, day, orderMaxDateTime, index, menuItem, menuType, wide(mealText), wide(prices), longBool(last)),
        tHandle,
        QStringLiteral("Chyba při posílání položky menu: ") + QString::number(menuItem) + QStringLiteral(" - '")
            + mealText + QStringLiteral("' do terminálu!"));
}

void TTerminalDriverInterface::endOfMenuSending(int tHandle)
{
    check(FEndOfMenuSending(tHandle), tHandle, QStringLiteral("Chyba při ukončení posílání menu do terminálu!"));
}

bool TTerminalDriverInterface::dispenseTimesSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(FDispenseTimesSupported(tHandle, &supported), tHandle,
        QStringLiteral("Chyba při zjišťování podpory nastavení časů výdeje!"));
    return isTrue(supported);
}

void TTerminalDriverInterface::beginOfDispenseTimesSending(int tHandle, std::uint32_t count)
{
    check(FBeginOfDispenseTimesSending(tHandle, count), tHandle,
        QStringLiteral("Chyba při zahájení posílání nastavení časů výdeje do terminálu!"));
}

// The parameters reach the driver in the order given, with last turned into a LongBool. Swapping
// timeFrom with timeTo or one side dish with the other would still compile.
void TTerminalDriverInterface::sendDispenseTime(
    int tHandle, TDateTime timeFrom, TDateTime timeTo, int menuType, int sideDish1, int sideDish2, bool last)
{
    check(FSendDispenseTime(tHandle, timeFrom, timeTo, menuType, sideDish1, sideDish2, longBool(last)), tHandle,
        QStringLiteral("Chyba při posílání času výdeje do terminálu!"));
}

void TTerminalDriverInterface::endOfDispenseTimesSending(int tHandle)
{
    check(FEndOfDispenseTimesSending(tHandle), tHandle,
        QStringLiteral("Chyba při ukončení posílání nastavení časů výdeje do terminálu!"));
}

// templateRequired goes both ways: its value on entry is passed to the driver and remains if the
// driver does not change it. Callers must therefore set it before the call.
bool TTerminalDriverInterface::userInformaitonsAreSupported(int tHandle, bool& templateRequired)
{
    LongBool supported = LB_FALSE;
    LongBool required = longBool(templateRequired);
    check(FUserInformaitonsAreSupported(tHandle, &supported, &required), tHandle,
        QStringLiteral("Chyba při zjišťování podpory seznamu uživatelů terminálem!"));
    templateRequired = isTrue(required);
    return isTrue(supported);
}

bool TTerminalDriverInterface::templatesAreSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(FTemplatesAreSupported(tHandle, &supported), tHandle,
        QStringLiteral("Chyba při zjišťování podpory biometrických šablon uživatelů terminálem!"));
    return isTrue(supported);
}

void TTerminalDriverInterface::beginOfUserInfoSending(int tHandle, int infoType, std::uint32_t count)
{
    check(FBeginOfUserInfoSending(tHandle, infoType, count), tHandle,
        QStringLiteral("Chyba při zahájení posílání uživatelů do terminálu!"));
}

// The template is examined before the driver is called, so a user with an oversized one is refused
// without anything being sent.
void TTerminalDriverInterface::sendUserInfo(int tHandle, const QString& keyID, const QString& personalNumber,
    const QString& firstName, const QString& lastName, int category, int defaultOrderCount, int maxOrderCount,
    int maxDailyDispenseCount, bool allowedNegativeCredit, bool allowedDelete, bool allowedWithoutOrder,
    bool allowedChangeOrderCount, double credit, double negativeCreditLimit, QIODevice* templateStream, bool last)
{
    const QString text = QStringLiteral("Chyba při posílání záznamu uživatele: '") + firstName + QLatin1Char(' ')
        + lastName + QStringLiteral("' do terminálu!");
    // Passed to the driver even without a template, so it gets a valid pointer together with size
    // 0.
    std::vector<std::uint8_t> buffer(TemplateBufferSize, 0);
    Integer templateSize = 0;
    // A null or an empty stream means a user without a template. One of 4096 bytes is still sent,
    // one of 4097 raises.
    if (templateStream && templateStream->size() > 0) {
        // A cut template would identify nobody: refuse it whole.
        if (templateStream->size() > TemplateCapacity)
            throw TTerminalDriverInterfaceException(text + CR
                + QStringLiteral("Šablona má %1 B, terminálu lze poslat nejvýše %2 B.")
                      .arg(templateStream->size())
                      .arg(TemplateCapacity));
        // The caller may have just written the stream and left its position at the end, where a
        // read would give nothing.
        templateStream->seek(0);
        const qint64 read = templateStream->read(reinterpret_cast<char*>(buffer.data()), TemplateCapacity);
        // QIODevice::read returns -1 on an error; the driver must not get that as a size, so it
        // becomes 0.
        templateSize = Integer(std::max<qint64>(read, 0));
    }
    check(FSendUserInfo(tHandle, wide(keyID), wide(personalNumber), wide(firstName), wide(lastName), category,
              defaultOrderCount, maxOrderCount, maxDailyDispenseCount, longBool(allowedNegativeCredit),
              longBool(allowedDelete), longBool(allowedWithoutOrder), longBool(allowedChangeOrderCount), credit,
              negativeCreditLimit, buffer.data(), templateSize, longBool(last)),
        tHandle, text);
}

void TTerminalDriverInterface::endOfUserInfoSending(int tHandle)
{
    check(FEndOfUserInfoSending(tHandle), tHandle,
        QStringLiteral("Chyba při ukončení posílání údájů o uživatelích do terminálu!"));
}

bool TTerminalDriverInterface::ordersAreSupported(int tHandle, int& orderRecordType)
{
    LongBool supported = LB_FALSE;
    // A copy of the driver's own integer type, starting with the caller's value. orderRecordType
    // changes only after the check has passed.
    Integer recordType = orderRecordType;
    check(FOrdersAreSupported(tHandle, &supported, &recordType), tHandle,
        QStringLiteral("Chyba při zjišťování podpory příjmu objednávek uživatelů terminálem!"));
    orderRecordType = recordType;
    return isTrue(supported);
}

void TTerminalDriverInterface::beginOfOrdersSending(int tHandle, std::uint32_t count)
{
    check(FBeginOfOrdersSending(tHandle, count), tHandle,
        QStringLiteral("Chyba při zahájení posílání objednávek uživatelů do terminálu!"));
}

// Five integers stand side by side here, from index to menuOrder. Their order must match the
// driver's function, as a swap would compile without a warning.
void TTerminalDriverInterface::sendOrder(int tHandle, const QString& keyID, const QString& personalNumber, int index,
    int menuItem, int menuType, int menuCount, int menuOrder, TDateTime day, bool last)
{
    check(FSendOrder(tHandle, wide(keyID), wide(personalNumber), index, menuItem, menuType, menuCount, menuOrder, day,
              longBool(last)),
        tHandle, QStringLiteral("Chyba při posílání záznamu objednávky uživatele do terminálu!"));
}

void TTerminalDriverInterface::endOfOrdersSending(int tHandle)
{
    check(FEndOfOrdersSending(tHandle), tHandle,
        QStringLiteral("Chyba při ukončení posílání objednávek uživatelů do terminálu!"));
}

bool TTerminalDriverInterface::exchangeOrdersAreSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(FExchangeOrdersAreSupported(tHandle, &supported), tHandle,
        QStringLiteral("Chyba při zjišťování podpory update objednávek burzy terminálem!"));
    return isTrue(supported);
}

void TTerminalDriverInterface::beginOfExchangeOrdersSending(int tHandle, std::uint32_t count)
{
    check(FBeginOfExchangeOrdersSending(tHandle, count), tHandle,
        QStringLiteral("Chyba při zahájení update objednávek burzy v terminálu!"));
}

// Separates two kinds of failure. A failed call raises, while a record that the driver did not
// mark as accepted just returns false, so the caller can note it and go on with the next one.
// recOK starts as false, so silence from the driver counts as not accepted.
bool TTerminalDriverInterface::sendExchangeOrder(int tHandle, const QString& keyID, const QString& personalNumber,
    int index, int menuItem, int menuType, int menuCount, int menuOrder, TDateTime day, bool deleteOrder, bool last)
{
    LongBool recOK = LB_FALSE;
    check(FSendExchangeOrder(tHandle, wide(keyID), wide(personalNumber), index, menuItem, menuType, menuCount,
              menuOrder, day, longBool(deleteOrder), longBool(last), &recOK),
        tHandle, QStringLiteral("Chyba při update záznamu objednávky burzy v terminálu!"));
    return isTrue(recOK);
}

void TTerminalDriverInterface::endOfExchangeOrdersSending(int tHandle)
{
    check(FEndOfExchangeOrdersSending(tHandle), tHandle,
        QStringLiteral("Chyba při ukončení update objednávek burzy v terminálu!"));
}

bool TTerminalDriverInterface::LOGMessagesSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(FLOGMessagesSupported(tHandle, &supported), tHandle,
        QStringLiteral("Chyba při zjišťování podpory načítání LOG záznamů z terminálu!"));
    return isTrue(supported);
}

namespace {

// Shared start of the three receiving sequences, which works because their begin functions have
// the same signature. threadedWriting goes in as the caller's wish and comes back as the driver's
// decision. The check is handed in as a callback, as each sequence has its own error text; it must
// throw on failure, or the lines after it would use values from a failed call.
int beginReceiving(TTerminalDriverInterface::TBeginLOGMessagesReceiving function, int tHandle, bool& threadedWriting,
    const std::function<void(LongBool)>& check)
{
    Integer count = 0;
    LongBool threaded = longBool(threadedWriting);
    check(function(tHandle, &count, &threaded));
    threadedWriting = isTrue(threaded);
    return count;
}

} // namespace

int TTerminalDriverInterface::beginLOGMessagesReceiving(int tHandle, bool& threadedWriting)
{
    return beginReceiving(FBeginLOGMessagesReceiving, tHandle, threadedWriting,
        [&](LongBool r) { check(r, tHandle, QStringLiteral("Chyba při zahájení příjmání LOG hlášení z terminálu!")); });
}

// True means that the record just read is the last one, not that reading went past the end, so the
// caller must process it before leaving the loop. The comment has a buffer of MessageCapacity, the
// other three texts of ShortTextCapacity.
bool TTerminalDriverInterface::receiveLOGMessage(
    int tHandle, QString& inTerminalID, QString& description, QString& category, QString& comment)
{
    TTextBuffer id(ShortTextCapacity), desc(ShortTextCapacity), cat(ShortTextCapacity), comm(MessageCapacity);
    LongBool last = LB_FALSE;
    check(FReceiveLOGMessage(tHandle, id.data(), desc.data(), cat.data(), comm.data(), &last), tHandle,
        QStringLiteral("Chyba při příjmu LOG hlášení z terminálu!"));
    inTerminalID = id.text();
    description = desc.text();
    category = cat.text();
    comment = comm.text();
    return isTrue(last);
}

void TTerminalDriverInterface::endLOGMessagesReceiving(int tHandle)
{
    check(
        FEndLOGMessagesReceiving(tHandle), tHandle, QStringLiteral("Chyba ukončení příjmání LOG hlášení z terminálu!"));
}

bool TTerminalDriverInterface::ordersReceivingSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(FOrdersReceivingSupported(tHandle, &supported), tHandle,
        QStringLiteral("Chyba při zjišťování podpory vyčítání objednávek z terminálu!"));
    return isTrue(supported);
}

int TTerminalDriverInterface::beginOfOredrsReceiving(int tHandle, bool& threadedWriting)
{
    return beginReceiving(FBeginOfOredrsReceiving, tHandle, threadedWriting, [&](LongBool r) {
        check(r, tHandle, QStringLiteral("Chyba při zahájení příjmu objednávek uživatelů z terminálu!"));
    });
}

bool TTerminalDriverInterface::receiveOfOrderRecord(int tHandle, QString& inTerminalID, QString& keyID, int& menuItem,
    int& menuType, int& menuCount, TDateTime& day, TDateTime& timestamp, int& overrideSameMealType,
    bool& afterErrorCanContinue)
{
    TTextBuffer id(ShortTextCapacity), key(ShortTextCapacity);
    // The locals start with the caller's values, so a number or date the driver leaves alone keeps
    // what the caller passed in. The two texts differ: their buffers start empty.
    Integer item = menuItem, type = menuType, count = menuCount, override_ = overrideSameMealType;
    TDateTime d = day, ts = timestamp;
    LongBool canContinue = longBool(afterErrorCanContinue), last = LB_FALSE;
    // The result is kept and not passed straight to check(), because canContinue has to reach the
    // caller before an exception can leave this method. It is the one output that is also set on
    // failure.
    const LongBool ok = FReceiveOfOrderRecord(
        tHandle, id.data(), key.data(), &item, &type, &count, &d, &ts, &override_, &canContinue, &last);
    // The caller decides from it whether the next record can still be read.
    afterErrorCanContinue = isTrue(canContinue);
    check(ok, tHandle, QStringLiteral("Chyba při příjmu záznamu objednávky uživatele z terminálu!"));
    inTerminalID = id.text();
    keyID = key.text();
    menuItem = item;
    menuType = type;
    menuCount = count;
    day = d;
    timestamp = ts;
    overrideSameMealType = override_;
    return isTrue(last);
}

void TTerminalDriverInterface::endOfOrderReceiving(int tHandle)
{
    check(FEndOfOrderReceiving(tHandle), tHandle,
        QStringLiteral("Chyba ukončení příjmání objednávek uživatele z terminálu!"));
}

bool TTerminalDriverInterface::dispenseReceivingSupported(int tHandle)
{
    LongBool supported = LB_FALSE;
    check(FDispenseReceivingSupported(tHandle, &supported), tHandle,
        QStringLiteral("Chyba při zjišťování podpory vyčítání výdejů z terminálu!"));
    return isTrue(supported);
}

int TTerminalDriverInterface::beginOfDispenseReceiving(int tHandle, bool& threadedWriting)
{
    return beginReceiving(FBeginOfDispenseReceiving, tHandle, threadedWriting,
        [&](LongBool r) { check(r, tHandle, QStringLiteral("Chyba při zahájení příjmu výdejů z terminálu!")); });
}

// Works like receiveOfOrderRecord, with the record's own success flag in place of
// overrideSameMealType.
bool TTerminalDriverInterface::receiveOfDispenseRecord(int tHandle, QString& inTerminalID, QString& keyID,
    int& menuItem, int& menuType, int& menuCount, TDateTime& day, TDateTime& timestamp, bool& successful,
    bool& afterErrorCanContinue)
{
    TTextBuffer id(ShortTextCapacity), key(ShortTextCapacity);
    Integer item = menuItem, type = menuType, count = menuCount;
    TDateTime d = day, ts = timestamp;
    // ok_ is the flag stored in the record, while ok below tells whether the call worked. With ok
    // true and ok_ false a record did arrive, and the caller gets it with successful set to false.
    LongBool ok_ = longBool(successful), canContinue = longBool(afterErrorCanContinue), last = LB_FALSE;
    const LongBool ok = FReceiveOfDispenseRecord(
        tHandle, id.data(), key.data(), &item, &type, &count, &d, &ts, &ok_, &canContinue, &last);
    // Must stay ahead of the check, which may throw: the caller needs the flag just when reading
    // this record failed.
    afterErrorCanContinue = isTrue(canContinue);
    check(ok, tHandle, QStringLiteral("Chyba při příjmu záznamu výdeje z terminálu!"));
    inTerminalID = id.text();
    keyID = key.text();
    menuItem = item;
    menuType = type;
    menuCount = count;
    day = d;
    timestamp = ts;
    successful = isTrue(ok_);
    return isTrue(last);
}

void TTerminalDriverInterface::endOfDispenseReceiving(int tHandle)
{
    check(FEndOfDispenseReceiving(tHandle), tHandle, QStringLiteral("Chyba ukončení příjmání výdejů z terminálu!"));
}

// The main data module's binding.

TTerminalDriverBindingAdapter::TTerminalDriverBindingAdapter(const QString& driver)
    : m_driver(driver)
{
}

TTerminalDriverBindingAdapter::~TTerminalDriverBindingAdapter() = default;

int TTerminalDriverBindingAdapter::getKindOfTerminalFromDBValue(int KodUrceni)
{
    return int(TTerminalDriverInterface::getKindOfTerminalFromDBValue(KodUrceni));
}

// The binding takes the parameters before the days and the driver class the other way round, so
// the two are swapped here. A kind other than ktOrderTerminal is registered as a dispense
// terminal.
int TTerminalDriverBindingAdapter::registerTerminal(
    const QString& code, int kind, const QString& parameters, int daysAhead)
{
    return m_driver.registerTerminal(
        code, kind == ktOrderTerminal ? ktOrderTerminal : ktDispenseTerminal, daysAhead, parameters);
}

void TTerminalDriverBindingAdapter::unRegisterTerminal(int handle)
{
    m_driver.unRegisterTerminal(handle);
}

void TTerminalDriverBindingAdapter::beginCommunication(int handle, int reason, const QString& connectionString)
{
    m_driver.beginCommunication(handle, reason, connectionString);
}

void TTerminalDriverBindingAdapter::endCommunication(int handle)
{
    m_driver.endCommunication(handle);
}

QString TTerminalDriverBindingAdapter::readCurrentKeyID(int handle, int timeoutMS, bool showSplash)
{
    return m_driver.readCurrentKeyID(handle, timeoutMS, showSplash);
}

// Collects the template in memory through a QBuffer that writes straight into bytes. A template of
// size 0 gives an empty array, and driver errors pass through as exceptions.
QByteArray TTerminalDriverBindingAdapter::readCurrentTemplate(int handle)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    // A QBuffer that is not open accepts no data, so without this line the result would stay
    // empty.
    stream.open(QIODevice::WriteOnly);
    m_driver.readCurrentTemplate(handle, &stream);
    return bytes;
}

// Loads no driver yet. Each call of the factory builds an adapter with its own
// TTerminalDriverInterface, so a missing or mismatched driver raises when a binding is requested,
// not here.
void InstallTerminalDriverBinding()
{
    SetTerminalDriverBindingFactory([](const QString& driver) -> std::unique_ptr<ITerminalDriverBinding> {
        return std::make_unique<TTerminalDriverBindingAdapter>(driver);
    });
}
