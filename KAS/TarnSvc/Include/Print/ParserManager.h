#pragma once
// The print-stream tag scanner (see IParserManager). Stateless: works in place on the caller's buffer, with no
// allocation and no copy; its only buffers are the two token fields of the context.
#include "IParserManager.h"

#include <memory>

namespace Tarn {

class ParserManager : public IParserManager {
public:
    // A new scanner; null when memory is exhausted. The caller owns it.
    static std::unique_ptr<IParserManager> Create();

    // The command code of a tag name, 0 when it is not one of the table's.
    static int32_t CommandOfTagName(const char* name);

    void Reset(ParserContext& context) override;
    void SetBuffer(ParserContext& context, const uint8_t* data, uint32_t size) override;
    int Parse(ParserContext& context) override;

    int FindTagStart(ParserContext& context) override;
    int ReadTagName(ParserContext& context) override;
    int ReadSizeAttribute(ParserContext& context) override;
    int ReadDuplexAttribute(ParserContext& context) override;
    int ReadOptionAttribute(ParserContext& context) override;
    int ReadToken(ParserContext& context, char* text) override;
    int ReadNumber(ParserContext& context, int64_t* number) override;
    int FindTagEnd(ParserContext& context) override;
    int SkipPayload(ParserContext& context) override;

private:
    int ReadAttribute(ParserContext& context);
    static int RunOutOfData(ParserContext& context);
};

} // namespace Tarn
