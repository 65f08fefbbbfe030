/*
 * Stores vertices as one flat vector of doubles, ELEMENTS_PER_VERTEX to a vertex, with position,
 * colour and texture coordinates at fixed offsets inside each vertex. Almost every indexed access
 * goes through at(), which throws RangeError outside the vector, and ranges given as (vertexID,
 * numVertices) are first normalised by countRule. Colours are stored either premultiplied by alpha
 * or straight, following mPremultipliedAlpha. The setters, getters and alpha scaling convert
 * between the two forms, several of them by way of 8-bit channels. The write methods pack chosen
 * fields into caller-owned float buffers, and the bounds methods reduce positions to rectangles
 * using static scratch points that are shared by all instances.
 */
#include "engine/render/utils/VertexData.h"

#include <cfloat>
#include <cstdio>

#include "engine/scene/utils/MathUtil.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"

namespace engine::utils {

// Static scratch results for MatrixUtil and MathUtil; each bounds call overwrites them.
geom::Point VertexData::sHelperPoint;
geom::Vector3D VertexData::sHelperPoint3D;

// setNumVertices throws RangeError for a negative count, so no object is ever built with one.
VertexData::VertexData(int32_t numVertices, bool premultipliedAlpha)
    : mPremultipliedAlpha(premultipliedAlpha) {
    setNumVertices(numVertices);
}

double& VertexData::at(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(mRawData.size()))
        throw platform::RangeError("Index " + std::to_string(index) + " is out of range " +
                                   std::to_string(mRawData.size()));
    return mRawData[static_cast<std::size_t>(index)];
}

// The non-const overload only checks and indexes, so casting away const here changes nothing.
double VertexData::at(int64_t index) const {
    return const_cast<VertexData*>(this)->at(index);
}

// A negative count, or one that runs past the end, becomes "the rest from vertexID". With 10
// vertices, (3, -1) and (3, 20) both give 7. The double sum keeps vertexID + numVertices from
// overflowing int32.
int32_t VertexData::countRule(int32_t vertexID, int32_t numVertices) const {
    if (numVertices < 0 || static_cast<double>(vertexID) + numVertices > mNumVertices)
        return mNumVertices - vertexID;
    return numVertices;
}

void VertexData::setNumVertices(int32_t value) {
    if (value < 0) throw platform::RangeError("The number of vertices must not be negative");
    const std::size_t oldLength = mRawData.size();
    // Shrinking drops trailing vertices, and growing appends zeros.
    mRawData.resize(static_cast<std::size_t>(value) * ELEMENTS_PER_VERTEX, 0.0);
    // Element 5 of each newly added vertex starts at 1.0. The loop begins in the first new vertex
    // only when the old length is a whole number of vertices, and it does not run when shrinking.
    for (std::size_t i = oldLength + 5; i < mRawData.size(); i += ELEMENTS_PER_VERTEX)
        mRawData[i] = 1.0;
    mNumVertices = value;
}

std::shared_ptr<VertexData> VertexData::clone(int32_t vertexID, int32_t numVertices) const {
    numVertices = countRule(vertexID, numVertices);
    auto result = std::make_shared<VertexData>(0, mPremultipliedAlpha);
    if (numVertices <= 0) return result;
    const int64_t from = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX;
    // These two calls exist only for their range checks, so a bad range throws before assign
    // touches the iterators.
    at(from);
    at(from + static_cast<int64_t>(numVertices) * ELEMENTS_PER_VERTEX - 1);
    result->mRawData.assign(mRawData.begin() + from,
                            mRawData.begin() + from + numVertices * ELEMENTS_PER_VERTEX);
    result->mNumVertices = numVertices;
    return result;
}

void VertexData::copyTo(VertexData& targetData, int32_t targetVertexID, int32_t vertexID,
                        int32_t numVertices) const {
    copyTransformedTo(targetData, targetVertexID, nullptr, vertexID, numVertices);
}

void VertexData::copyTransformedTo(VertexData& targetData, int32_t targetVertexID,
                                   const geom::Matrix* matrix, int32_t vertexID,
                                   int32_t numVertices) const {
    // Writes go through targetData.at, so a target too short throws after the earlier vertices
    // have already been copied.
    numVertices = countRule(vertexID, numVertices);
    int64_t s = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX;
    const int64_t end = static_cast<int64_t>(vertexID + numVertices) * ELEMENTS_PER_VERTEX;
    int64_t t = static_cast<int64_t>(targetVertexID) * ELEMENTS_PER_VERTEX;
    if (matrix) {
        // The matrix maps the first two elements of each vertex affinely; the remaining elements
        // are copied unchanged.
        for (; s < end; s += ELEMENTS_PER_VERTEX, t += ELEMENTS_PER_VERTEX) {
            const double x = at(s), y = at(s + 1);
            targetData.at(t) = matrix->a * x + matrix->c * y + matrix->tx;
            targetData.at(t + 1) = matrix->b * x + matrix->d * y + matrix->ty;
            for (int k = 2; k < ELEMENTS_PER_VERTEX; ++k) targetData.at(t + k) = at(s + k);
        }
    } else {
        for (; s < end; ++s, ++t) targetData.at(t) = at(s);
    }
}

void VertexData::append(const VertexData& data) {
    const std::vector<double> source = data.mRawData;  // appending an array to itself
    mRawData.insert(mRawData.end(), source.begin(), source.end());
    // The count is added after the copy, so appending an object to itself doubles both its data
    // and its count.
    mNumVertices += data.mNumVertices;
}

void VertexData::setPosition(int32_t vertexID, double x, double y) {
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + POSITION_OFFSET;
    at(o) = x;
    at(o + 1) = y;
}

void VertexData::getPosition(int32_t vertexID, geom::Point& position) const {
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + POSITION_OFFSET;
    position.x = at(o);
    position.y = at(o + 1);
}

void VertexData::setColorAndAlpha(int32_t vertexID, uint32_t color, double alpha) {
    // Alpha is clamped to [0.001, 1]. Keeping it above zero keeps the colour recoverable, since
    // getColor answers 0 when the stored alpha is zero.
    if (alpha < 0.001)
        alpha = 0.001;
    else if (alpha > 1.0)
        alpha = 1.0;
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + COLOR_OFFSET;
    // Example: 0xff8000 at alpha 0.5, premultiplied, stores 0.5, about 0.251 (128/255 × 0.5), 0
    // and 0.5.
    const double m = mPremultipliedAlpha ? alpha : 1.0;
    at(o) = m * (((color >> 16) & 0xff) / 255.0);
    at(o + 1) = m * (((color >> 8) & 0xff) / 255.0);
    at(o + 2) = m * ((color & 0xff) / 255.0);
    at(o + 3) = alpha;
}

void VertexData::setColor(int32_t vertexID, uint32_t color) {
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + COLOR_OFFSET;
    // The stored alpha is kept and only the three channels change, premultiplied by that alpha
    // when the mode asks for it.
    const double m = mPremultipliedAlpha ? at(o + 3) : 1.0;
    at(o) = m * (((color >> 16) & 0xff) / 255.0);
    at(o + 1) = m * (((color >> 8) & 0xff) / 255.0);
    at(o + 2) = m * ((color & 0xff) / 255.0);
}

uint32_t VertexData::getColor(int32_t vertexID) const {
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + COLOR_OFFSET;
    // In premultiplied mode, dividing by alpha undoes the premultiplication. For example, 0.251 /
    // 0.5 × 255 truncates to 128, which is 0x80.
    const double d = mPremultipliedAlpha ? at(o + 3) : 1.0;
    if (d == 0.0) return 0;
    auto channel = [&](int k) {
        return static_cast<uint32_t>(static_cast<int32_t>(at(o + k) / d * 255.0)) & 0xff;
    };
    return (channel(0) << 16) | (channel(1) << 8) | channel(2);
}

void VertexData::setAlpha(int32_t vertexID, double alpha) {
    // In premultiplied mode the colour makes an 8-bit round trip and the alpha is clamped. In
    // straight mode the alpha is written raw, with no clamping.
    if (mPremultipliedAlpha)
        setColorAndAlpha(vertexID, getColor(vertexID), alpha);
    else
        at(static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + COLOR_OFFSET + 3) = alpha;
}

double VertexData::getAlpha(int32_t vertexID) const {
    return at(static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + COLOR_OFFSET + 3);
}

void VertexData::setTexCoords(int32_t vertexID, double u, double v) {
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + TEXCOORD_OFFSET;
    at(o) = u;
    at(o + 1) = v;
}

void VertexData::getTexCoords(int32_t vertexID, geom::Point& texCoords) const {
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + TEXCOORD_OFFSET;
    texCoords.x = at(o);
    texCoords.y = at(o + 1);
}

void VertexData::translateVertex(int32_t vertexID, double deltaX, double deltaY) {
    const int64_t o = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX + POSITION_OFFSET;
    at(o) += deltaX;
    at(o + 1) += deltaY;
}

void VertexData::transformVertex(int32_t vertexID, const geom::Matrix& matrix,
                                 int32_t numVertices) {
    // Unlike the range methods, this uses numVertices as given, without countRule, and each access
    // is still range-checked.
    for (int32_t i = 0; i < numVertices; ++i) {
        const int64_t o =
            static_cast<int64_t>(vertexID + i) * ELEMENTS_PER_VERTEX + POSITION_OFFSET;
        const double x = at(o), y = at(o + 1);
        at(o) = matrix.a * x + matrix.c * y + matrix.tx;
        at(o + 1) = matrix.b * x + matrix.d * y + matrix.ty;
    }
}

void VertexData::setUniformColor(uint32_t color) {
    for (int32_t i = 0; i < mNumVertices; ++i) setColor(i, color);
}

void VertexData::setUniformAlpha(double alpha) {
    for (int32_t i = 0; i < mNumVertices; ++i) setAlpha(i, alpha);
}

void VertexData::scaleColorAndAlpha(const double* color, double factor, bool premultipliedAlpha,
                                    double* result) {
    // Straight colours keep their channels, and only alpha is scaled, without clamping.
    if (!premultipliedAlpha) {
        for (int k = 0; k < 3; ++k) result[k] = color[k];
        result[3] = color[3] * factor;
        return;
    }
    // The colour goes through its 8-bit form, as setAlpha(getAlpha() * factor).
    const double oldAlpha = color[3];
    uint32_t channels[3] = {0, 0, 0};
    if (oldAlpha != 0.0)
        for (int k = 0; k < 3; ++k)
            channels[k] =
                static_cast<uint32_t>(static_cast<int32_t>(color[k] / oldAlpha * 255.0)) & 0xff;
    // Example: {0.25, 0.25, 0.25, 0.5} scaled by 0.5 gives channels of 127 (127.5 truncated) and
    // alpha 0.25, so each channel becomes 0.25 × 127/255, about 0.1245.
    double alpha = oldAlpha * factor;
    if (alpha < 0.001)
        alpha = 0.001;
    else if (alpha > 1.0)
        alpha = 1.0;
    for (int k = 0; k < 3; ++k) result[k] = alpha * (channels[k] / 255.0);
    result[3] = alpha;
}

void VertexData::scaleAlpha(int32_t vertexID, double factor, int32_t numVertices) {
    // A factor of 1 would change nothing in either mode, so the method returns early.
    if (factor == 1.0) return;
    numVertices = countRule(vertexID, numVertices);
    for (int32_t i = vertexID; i < vertexID + numVertices; ++i) {
        const int64_t o = static_cast<int64_t>(i) * ELEMENTS_PER_VERTEX + COLOR_OFFSET;
        // A range check on the vertex's last colour element before the raw pointer below is used.
        at(o + 3);
        double* color = mRawData.data() + o;
        scaleColorAndAlpha(color, factor, mPremultipliedAlpha, color);
    }
}

// Returns the normalised count, 0 for an empty or negative range, after throwing through at() on
// whichever end lies outside the data.
int32_t VertexData::checkedRange(int32_t vertexID, int32_t numVertices) const {
    numVertices = countRule(vertexID, numVertices);
    if (numVertices <= 0) return 0;
    const int64_t first = static_cast<int64_t>(vertexID) * ELEMENTS_PER_VERTEX;
    const int64_t last = first + static_cast<int64_t>(numVertices) * ELEMENTS_PER_VERTEX - 1;
    if (first < 0 || last >= static_cast<int64_t>(mRawData.size())) at(first < 0 ? first : last);
    return numVertices;
}

void VertexData::writeGeometry(float* target, const geom::Matrix* matrix, int32_t vertexID,
                               int32_t numVertices) const {
    // The target must hold GEOMETRY_PER_VERTEX floats for each vertex in the range. Only x, y, u
    // and v are written, as its first four.
    numVertices = checkedRange(vertexID, numVertices);
    const double* s = mRawData.data() + static_cast<std::ptrdiff_t>(vertexID) * ELEMENTS_PER_VERTEX;
    for (int32_t v = 0; v < numVertices;
         ++v, s += ELEMENTS_PER_VERTEX, target += GEOMETRY_PER_VERTEX) {
        const double x = s[POSITION_OFFSET], y = s[POSITION_OFFSET + 1];
        if (matrix) {
            target[0] = static_cast<float>(matrix->a * x + matrix->c * y + matrix->tx);
            target[1] = static_cast<float>(matrix->b * x + matrix->d * y + matrix->ty);
        } else {
            target[0] = static_cast<float>(x);
            target[1] = static_cast<float>(y);
        }
        target[2] = static_cast<float>(s[TEXCOORD_OFFSET]);
        target[3] = static_cast<float>(s[TEXCOORD_OFFSET + 1]);
    }
}

// The target must hold COLORS_PER_VERTEX floats for each vertex in the range.
void VertexData::writeColors(float* target, double alphaFactor, bool premultipliedTarget,
                             int32_t vertexID, int32_t numVertices) const {
    numVertices = checkedRange(vertexID, numVertices);
    const double* s = mRawData.data() +
                      static_cast<std::ptrdiff_t>(vertexID) * ELEMENTS_PER_VERTEX + COLOR_OFFSET;
    for (int32_t v = 0; v < numVertices;
         ++v, s += ELEMENTS_PER_VERTEX, target += COLORS_PER_VERTEX) {
        // With a factor of 1 the stored values are copied as they are, whatever
        // premultipliedTarget says.
        if (alphaFactor == 1.0) {
            for (int k = 0; k < 4; ++k) target[k] = static_cast<float>(s[k]);
        } else {
            double scaled[4];
            // Here premultipliedTarget, not this object's own mode, decides how the stored colour
            // is read and rescaled.
            scaleColorAndAlpha(s, alphaFactor, premultipliedTarget, scaled);
            for (int k = 0; k < 4; ++k) target[k] = static_cast<float>(scaled[k]);
        }
    }
}

geom::Rectangle* VertexData::getBounds(const geom::Matrix* transformationMatrix, int32_t vertexID,
                                       int32_t numVertices, geom::Rectangle* resultRect) const {
    numVertices = countRule(vertexID, numVertices);
    // An empty range gives a zero-size rectangle at the transformed origin, or an empty rectangle
    // when there is no matrix.
    if (numVertices == 0) {
        if (transformationMatrix) {
            MatrixUtil::transformCoords(*transformationMatrix, 0, 0, &sHelperPoint);
            resultRect->setTo(sHelperPoint.x, sHelperPoint.y, 0, 0);
        } else {
            resultRect->setEmpty();
        }
        return resultRect;
    }
    // The extremes start at ±DBL_MAX, so the first vertex sets all four of them.
    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (int32_t i = vertexID; i < vertexID + numVertices; ++i) {
        const int64_t o = static_cast<int64_t>(i) * ELEMENTS_PER_VERTEX + POSITION_OFFSET;
        double x = at(o), y = at(o + 1);
        if (transformationMatrix) {
            MatrixUtil::transformCoords(*transformationMatrix, x, y, &sHelperPoint);
            x = sHelperPoint.x;
            y = sHelperPoint.y;
        }
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }
    resultRect->setTo(minX, minY, maxX - minX, maxY - minY);
    return resultRect;
}

geom::Rectangle VertexData::getBounds(const geom::Matrix* transformationMatrix, int32_t vertexID,
                                      int32_t numVertices) const {
    geom::Rectangle result;
    getBounds(transformationMatrix, vertexID, numVertices, &result);
    return result;
}

geom::Rectangle* VertexData::getBoundsProjected(const geom::Matrix3D* transformationMatrix,
                                                const geom::Vector3D* camPos, int32_t vertexID,
                                                int32_t numVertices,
                                                geom::Rectangle* resultRect) const {
    // Each position is lifted to z = 0, optionally transformed, and then projected from camPos
    // onto the XY plane.
    if (!camPos) throw platform::ArgumentError("camPos must not be null");
    numVertices = countRule(vertexID, numVertices);
    auto project = [&](double x, double y) {
        if (transformationMatrix)
            MatrixUtil::transformCoords3D(*transformationMatrix, x, y, 0, &sHelperPoint3D);
        else
            sHelperPoint3D = geom::Vector3D{x, y, 0, 0};
        MathUtil::intersectLineWithXYPlane(*camPos, sHelperPoint3D, &sHelperPoint);
    };
    // An empty range gives a zero-size rectangle at the projected origin.
    if (numVertices == 0) {
        project(0, 0);
        resultRect->setTo(sHelperPoint.x, sHelperPoint.y, 0, 0);
        return resultRect;
    }
    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (int32_t i = vertexID; i < vertexID + numVertices; ++i) {
        const int64_t o = static_cast<int64_t>(i) * ELEMENTS_PER_VERTEX + POSITION_OFFSET;
        project(at(o), at(o + 1));
        if (sHelperPoint.x < minX) minX = sHelperPoint.x;
        if (sHelperPoint.x > maxX) maxX = sHelperPoint.x;
        if (sHelperPoint.y < minY) minY = sHelperPoint.y;
        if (sHelperPoint.y > maxY) maxY = sHelperPoint.y;
    }
    resultRect->setTo(minX, minY, maxX - minX, maxY - minY);
    return resultRect;
}

geom::Rectangle VertexData::getBoundsProjected(const geom::Matrix3D* transformationMatrix,
                                               const geom::Vector3D* camPos, int32_t vertexID,
                                               int32_t numVertices) const {
    geom::Rectangle result;
    getBoundsProjected(transformationMatrix, camPos, vertexID, numVertices, &result);
    return result;
}

std::string VertexData::toString() const {
    std::string result = "[VertexData \n";
    char buffer[256];
    for (int32_t i = 0; i < mNumVertices; ++i) {
        const int64_t o = static_cast<int64_t>(i) * ELEMENTS_PER_VERTEX;
        std::snprintf(buffer, sizeof buffer,
                      "  [Vertex %d: x=%.1f, y=%.1f, rgb=%x, a=%.2f, u=%.4f, v=%.4f]", i, at(o),
                      at(o + 1), getColor(i), getAlpha(i), at(o + 6), at(o + 7));
        result += buffer;
        result += i == mNumVertices - 1 ? "\n" : ",\n";
    }
    return result + "]";
}

// White at full alpha stores all four colour elements as 1.0 in either mode. Any other value means
// the data is tinted.
bool VertexData::tinted() const {
    for (int32_t i = 0; i < mNumVertices; ++i)
        for (int k = 0; k < 4; ++k)
            if (mRawData[static_cast<std::size_t>(i) * ELEMENTS_PER_VERTEX + COLOR_OFFSET + k] !=
                1.0)
                return true;
    return false;
}

// With updateData false, only the flag flips and the stored numbers are read in the new mode
// unchanged.
void VertexData::setPremultipliedAlpha(bool value, bool updateData) {
    if (value == mPremultipliedAlpha) return;
    if (updateData) {
        for (int32_t i = 0; i < mNumVertices; ++i) {
            const std::size_t o = static_cast<std::size_t>(i) * ELEMENTS_PER_VERTEX + COLOR_OFFSET;
            const double a = mRawData[o + 3];
            // A premultiplied colour is first divided by its alpha, then multiplied by the alpha
            // again when it becomes premultiplied. For example, 0.25 at alpha 0.5 becomes 0.5 in
            // straight form. Zero-alpha vertices are left as they are.
            const double divisor = mPremultipliedAlpha ? a : 1.0;
            const double multiplier = value ? a : 1.0;
            if (divisor != 0.0)
                for (int k = 0; k < 3; ++k)
                    mRawData[o + k] = mRawData[o + k] / divisor * multiplier;
        }
    }
    mPremultipliedAlpha = value;
}

}  // namespace engine::utils
