#include "ipc/IpcMessage.h"

#include "core/JsonLineWriter.h"
#include "core/VTJson.h"
#include "ipc/IpcRequestArguments.h"

#include <string_view>

const juce::Identifier IpcMessage::typeKey ("type"), IpcMessage::hashKey ("hash"), IpcMessage::requestHashKey ("requestHash"),
    IpcMessage::bodyKey ("body");

IpcMessage::IpcMessage (MessageType messageType, ReplyBuilder replyBuilder, juce::int64 answered)
    : type (messageType), object (new juce::DynamicObject()), builder (std::move (replyBuilder)), requestHash (answered)
{
    auto* dynamicObject = object.getDynamicObject();
    dynamicObject->setProperty (typeKey, (int)type);
    dynamicObject->setProperty (requestHashKey, requestHash);
    computeHash();
}

IpcMessage IpcMessage::parse (const juce::MemoryBlock& payload)
{
    IpcMessage message;
    const auto* text = static_cast<const char*> (payload.getData());

    // Text that is not UTF-8 is no request.
    if (payload.getSize() == 0 || !juce::CharPointer_UTF8::isValidString (text, (int)payload.getSize()))
        return message;

    message.object = VTJson::parseUtf8 (text, payload.getSize());

    if (message.object.isObject())
    {
        const int typeValue = IpcRequestArguments::smallIntegerOf (message.object.getProperty (typeKey, 0));
        message.type = typeValue >= 1 && typeValue <= 19 ? (MessageType)typeValue : INVALID;
        message.hash = IpcRequestArguments::integerOf (message.object.getProperty (hashKey, 0));
        message.requestHash = IpcRequestArguments::integerOf (message.object.getProperty (requestHashKey, 0));
    }

    return message;
}

void IpcMessage::setBody (const juce::var& body)
{
    // The hash names the object, which stays the same one: it does not change with the body.
    if (auto* dynamicObject = object.getDynamicObject())
        dynamicObject->setProperty (bodyKey, body);
}

juce::String IpcMessage::toJson()
{
    if (auto* dynamicObject = object.getDynamicObject())
        dynamicObject->setProperty (hashKey, hash);

    JsonLineWriter writer;
    writer.value (object);
    return juce::String::fromUTF8 (writer.text().data(), (int)writer.text().size());
}

bool IpcMessage::isUniquePerType (const MessageType& messageType)
{
    return messageType == LOAD_PACKS || messageType == LOAD_TAGS;
}

bool IpcMessage::isRequestType (int value)
{
    switch (value)
    {
    case LOAD_SOUNDS:
    case LOAD_PACKS:
    case LOAD_TAGS:
    case DOWNLOAD_FILES:
    case LOAD_PACK:
    case SET_PACK_FAVORITE:
    case TOGGLE_FILES_FAVORITE:
    case GET_STATE:
    case CANCEL_DOWNLOAD:
    case DELETE_FILES:
    case CHECK_FOR_UPDATES:
    case DOWNLOAD_PACK:
    case SHOW_WINDOW:
    case CANCEL_PACK_DOWNLOAD:
        return true;
    default:
        return false;
    }
}

void IpcMessage::computeHash()
{
    if (!object.isObject() || object.getObject() == nullptr)
        hash = object.toString().hashCode64();
    else
        hash = hashOfObjectAt (object.getObject());
}

juce::int64 IpcMessage::hashOfObjectAt (const void* address)
{
    // The identifier the plugin sees: the 64-bit string hash (String::hashCode64) of the object's text form,
    // which names the object's address ("Object 0x" and the address's low 32 bits in hex), so messages alive at
    // the same time differ. Worked out from the address without making that text for every message.
    juce::uint64 result = 0;

    for (const auto c : std::string_view ("Object 0x"))
        result = 101 * result + (juce::uint64)c;

    auto low = (juce::uint32)(juce::pointer_sized_int)address;
    char digits[8];
    int count = 0;

    do
    {
        digits[count++] = "0123456789abcdef"[low & 15];
        low >>= 4;
    } while (low != 0);

    while (count > 0)
        result = 101 * result + (juce::uint64)digits[--count];

    return (juce::int64)result;
}
