#pragma once
// The fixed descriptions of every blend, rasterizer and sampler state the
// drawing code may pick, by index. Enumerator values are the Direct3D 11
// numbers, which the GPU layer takes as they are.
#include <cstdint>

namespace Shader {

enum class Blend : int32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    BlendFactor = 14,
    InvBlendFactor = 15,
    Src1Alpha = 18,
    InvSrc1Alpha = 19,
};

enum class BlendOp : int32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

struct BlendDescription {
    bool enable;
    Blend srcColor;
    Blend destColor;
    BlendOp colorOp;
    Blend srcAlpha;
    Blend destAlpha;
    BlendOp alphaOp;
};

enum class Fill : int32_t { Wireframe = 2, Solid = 3 };
enum class Cull : int32_t { None = 1, Front = 2, Back = 3 };

struct RasterizerDescription {
    Fill fill;
    Cull cull;
};

enum class Filter : int32_t { MinMagMipPoint = 0, MinMagMipLinear = 0x15 };
enum class Address : int32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };

struct SamplerDescription {
    Filter filter;
    Address u;
    Address v;
    Address w;
    float border[4];
};

constexpr int blendStateCount = 25;
constexpr int rasterizerStateCount = 3;
constexpr int samplerStateCount = 8;

// clang-format off
constexpr BlendDescription blendDescriptions[blendStateCount] = {
    /*  0 */ {true,  Blend::One,            Blend::InvSrcAlpha,    BlendOp::Add, Blend::One,            Blend::InvSrcAlpha,    BlendOp::Add},
    /*  1 */ {true,  Blend::InvDestAlpha,   Blend::One,            BlendOp::Add, Blend::InvDestAlpha,   Blend::One,            BlendOp::Add},
    /*  2 */ {true,  Blend::SrcAlpha,       Blend::InvSrcAlpha,    BlendOp::Add, Blend::One,            Blend::InvSrcAlpha,    BlendOp::Add},
    /*  3 */ {true,  Blend::DestAlpha,      Blend::InvSrcAlpha,    BlendOp::Add, Blend::Zero,           Blend::One,            BlendOp::Add},
    /*  4 */ {false, Blend::Zero,           Blend::Zero,           BlendOp::Add, Blend::Zero,           Blend::Zero,           BlendOp::Add},
    /*  5 */ {true,  Blend::InvSrc1Alpha,   Blend::Src1Alpha,      BlendOp::Add, Blend::InvSrc1Alpha,   Blend::Src1Alpha,      BlendOp::Add},
    /*  6 */ {true,  Blend::Src1Alpha,      Blend::InvSrc1Alpha,   BlendOp::Add, Blend::Src1Alpha,      Blend::InvSrc1Alpha,   BlendOp::Add},
    /*  7 */ {true,  Blend::InvSrc1Alpha,   Blend::Zero,           BlendOp::Add, Blend::InvSrc1Alpha,   Blend::Zero,           BlendOp::Add},
    /*  8 */ {true,  Blend::Zero,           Blend::SrcAlpha,       BlendOp::Add, Blend::Zero,           Blend::SrcAlpha,       BlendOp::Add},
    /*  9 */ {true,  Blend::Zero,           Blend::InvSrcAlpha,    BlendOp::Add, Blend::Zero,           Blend::InvSrcAlpha,    BlendOp::Add},
    /* 10 */ {true,  Blend::Zero,           Blend::SrcAlpha,       BlendOp::Add, Blend::One,            Blend::Zero,           BlendOp::Add},
    /* 11 */ {true,  Blend::Zero,           Blend::SrcColor,       BlendOp::Add, Blend::Zero,           Blend::One,            BlendOp::Add},
    /* 12 */ {true,  Blend::One,            Blend::One,            BlendOp::Add, Blend::One,            Blend::InvSrcAlpha,    BlendOp::Add},
    /* 13 */ {true,  Blend::One,            Blend::One,            BlendOp::Add, Blend::InvDestAlpha,   Blend::One,            BlendOp::Add},
    /* 14 */ {true,  Blend::BlendFactor,    Blend::One,            BlendOp::Add, Blend::BlendFactor,    Blend::InvSrcAlpha,    BlendOp::Add},
    /* 15 */ {true,  Blend::DestAlpha,      Blend::Zero,           BlendOp::Add, Blend::DestAlpha,      Blend::Zero,           BlendOp::Add},
    /* 16 */ {true,  Blend::One,            Blend::One,            BlendOp::Max, Blend::One,            Blend::One,            BlendOp::Max},
    /* 17 */ {true,  Blend::Zero,           Blend::SrcAlpha,       BlendOp::Add, Blend::Zero,           Blend::One,            BlendOp::Add},
    /* 18 */ {true,  Blend::One,            Blend::One,            BlendOp::Add, Blend::One,            Blend::One,            BlendOp::Add},
    /* 19 */ {true,  Blend::DestAlpha,      Blend::One,            BlendOp::Add, Blend::Zero,           Blend::One,            BlendOp::Add},
    /* 20 */ {true,  Blend::BlendFactor,    Blend::InvBlendFactor, BlendOp::Add, Blend::BlendFactor,    Blend::InvBlendFactor, BlendOp::Add},
    /* 21 */ {true,  Blend::InvBlendFactor, Blend::BlendFactor,    BlendOp::Add, Blend::InvBlendFactor, Blend::BlendFactor,    BlendOp::Add},
    // The object program's subtraction, screen and multiplication of the frame.
    /* 22 */ {true,  Blend::One,            Blend::One,            BlendOp::RevSubtract, Blend::One,    Blend::InvSrcAlpha,    BlendOp::Add},
    /* 23 */ {true,  Blend::One,            Blend::InvSrcColor,    BlendOp::Add, Blend::One,            Blend::InvSrcAlpha,    BlendOp::Add},
    /* 24 */ {true,  Blend::Zero,           Blend::SrcColor,       BlendOp::Add, Blend::One,            Blend::InvSrcAlpha,    BlendOp::Add},
};

constexpr RasterizerDescription rasterizerDescriptions[rasterizerStateCount] = {
    {Fill::Solid, Cull::None},
    {Fill::Solid, Cull::Back},
    {Fill::Wireframe, Cull::None},
};

constexpr SamplerDescription samplerDescriptions[samplerStateCount] = {
    {Filter::MinMagMipLinear, Address::Border, Address::Border, Address::Border, {0, 0, 0, 0}},
    {Filter::MinMagMipLinear, Address::Clamp,  Address::Clamp,  Address::Clamp,  {0, 0, 0, 0}},
    {Filter::MinMagMipLinear, Address::Wrap,   Address::Wrap,   Address::Wrap,   {0, 0, 0, 0}},
    {Filter::MinMagMipLinear, Address::Mirror, Address::Mirror, Address::Mirror, {0, 0, 0, 0}},
    {Filter::MinMagMipLinear, Address::Mirror, Address::Border, Address::Border, {0, 0, 0, 0}},
    {Filter::MinMagMipPoint,  Address::Border, Address::Border, Address::Border, {0, 0, 0, 0}},
    {Filter::MinMagMipPoint,  Address::Clamp,  Address::Clamp,  Address::Clamp,  {0, 0, 0, 0}},
    {Filter::MinMagMipLinear, Address::Border, Address::Border, Address::Border, {1, 1, 1, 1}},
};
// clang-format on

}  // namespace Shader
