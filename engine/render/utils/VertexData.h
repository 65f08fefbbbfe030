#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Matrix3D.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Rectangle.h"
#include "engine/scene/geom/Vector3D.h"
#include "platform/Object.h"

namespace engine::utils {

// The engine's vertex array: per vertex x, y, r, g, b, a, u, v as doubles,
// laid out exactly as the GPU vertex buffer. Colours are fractions 0..1,
// r, g, b multiplied by alpha when the array is premultiplied. Indices past
// the stored vertices throw RangeError; nothing is written outside them.
class VertexData : public platform::Object {
public:
    static constexpr int32_t ELEMENTS_PER_VERTEX = 8;
    static constexpr int32_t POSITION_OFFSET = 0;
    static constexpr int32_t COLOR_OFFSET = 2;
    static constexpr int32_t TEXCOORD_OFFSET = 6;

    explicit VertexData(int32_t numVertices, bool premultipliedAlpha = false);

    std::shared_ptr<VertexData> clone(int32_t vertexID = 0, int32_t numVertices = -1) const;
    void copyTo(VertexData& targetData, int32_t targetVertexID = 0, int32_t vertexID = 0,
                int32_t numVertices = -1) const;
    void copyTransformedTo(VertexData& targetData, int32_t targetVertexID = 0,
                           const geom::Matrix* matrix = nullptr, int32_t vertexID = 0,
                           int32_t numVertices = -1) const;
    void append(const VertexData& data);

    void setPosition(int32_t vertexID, double x, double y);
    void getPosition(int32_t vertexID, geom::Point& position) const;
    void setColorAndAlpha(int32_t vertexID, uint32_t color, double alpha);
    void setColor(int32_t vertexID, uint32_t color);
    uint32_t getColor(int32_t vertexID) const;
    void setAlpha(int32_t vertexID, double alpha);
    double getAlpha(int32_t vertexID) const;
    void setTexCoords(int32_t vertexID, double u, double v);
    void getTexCoords(int32_t vertexID, geom::Point& texCoords) const;
    void translateVertex(int32_t vertexID, double deltaX, double deltaY);
    void transformVertex(int32_t vertexID, const geom::Matrix& matrix, int32_t numVertices = 1);
    void setUniformColor(uint32_t color);
    void setUniformAlpha(double alpha);
    void scaleAlpha(int32_t vertexID, double factor, int32_t numVertices = 1);
    // The two streams a batch uploads, as 32-bit floats: GEOMETRY_PER_VERTEX
    // values per vertex (x, y moved by the matrix, if any, then u, v) and
    // COLORS_PER_VERTEX (r, g, b, a with the alpha scaled by alphaFactor
    // exactly as copying the vertices into an array premultiplied or not,
    // `premultipliedTarget`, and calling scaleAlpha there would).
    static constexpr int32_t GEOMETRY_PER_VERTEX = 4;
    static constexpr int32_t COLORS_PER_VERTEX = 4;
    void writeGeometry(float* target, const geom::Matrix* matrix, int32_t vertexID = 0,
                       int32_t numVertices = -1) const;
    void writeColors(float* target, double alphaFactor, bool premultipliedTarget,
                     int32_t vertexID = 0, int32_t numVertices = -1) const;

    geom::Rectangle* getBounds(const geom::Matrix* transformationMatrix, int32_t vertexID,
                               int32_t numVertices, geom::Rectangle* resultRect) const;
    geom::Rectangle getBounds(const geom::Matrix* transformationMatrix = nullptr,
                              int32_t vertexID = 0, int32_t numVertices = -1) const;
    // Throws ArgumentError "camPos must not be null" without a camera.
    geom::Rectangle* getBoundsProjected(const geom::Matrix3D* transformationMatrix,
                                        const geom::Vector3D* camPos, int32_t vertexID,
                                        int32_t numVertices, geom::Rectangle* resultRect) const;
    geom::Rectangle getBoundsProjected(const geom::Matrix3D* transformationMatrix,
                                       const geom::Vector3D* camPos, int32_t vertexID = 0,
                                       int32_t numVertices = -1) const;

    std::string toString() const;
    bool tinted() const;

    void setPremultipliedAlpha(bool value, bool updateData = true);
    bool premultipliedAlpha() const { return mPremultipliedAlpha; }
    int32_t numVertices() const { return mNumVertices; }
    void setNumVertices(int32_t value);
    std::vector<double>& rawData() { return mRawData; }
    const std::vector<double>& rawData() const { return mRawData; }

private:
    // The colour and alpha of one vertex (4 values from COLOR_OFFSET) with
    // the alpha scaled by factor; source and result may be the same.
    static void scaleColorAndAlpha(const double* color, double factor, bool premultipliedAlpha,
                                   double* result);
    int32_t countRule(int32_t vertexID, int32_t numVertices) const;
    // The vertex count after countRule, having checked that the range lies
    // in the array (a range outside throws RangeError).
    int32_t checkedRange(int32_t vertexID, int32_t numVertices) const;
    double& at(int64_t index);
    double at(int64_t index) const;

    std::vector<double> mRawData;
    bool mPremultipliedAlpha;
    int32_t mNumVertices = 0;

    static geom::Point sHelperPoint;
    static geom::Vector3D sHelperPoint3D;
};

}  // namespace engine::utils
