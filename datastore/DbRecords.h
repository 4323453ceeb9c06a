#pragma once

// The records that carry the service's data through the program. Text fields hold UTF-8 exactly as the
// web service or the store delivered them; field names are the store's columns and the service's keys.
// Lists of records, and child lists inside records, hold shared pointers.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Image;
}

struct CourseResInfo;

struct ClassInfo {
    ClassInfo();

    std::string classname;
    std::string njmc;
    std::string bjid;
    std::string uid;
    std::string type;
    std::string bjbm;
    std::string identitytype;
    std::string schoolid;
    std::string gradeid;
    std::string xd;
    std::string duty;
    std::string xdtitle;
};
using ClassList = std::vector<std::shared_ptr<ClassInfo>>;

struct SchoolInfo {
    SchoolInfo();

    std::string id;
    std::string uid;
    std::string xxmc;
    std::string xxxz;
    std::string gzxz;
    std::string czxz;
    std::string area;
    ClassList classes;
};
using SchoolList = std::vector<std::shared_ptr<SchoolInfo>>;

struct UserInfo {
    UserInfo();
    ~UserInfo();

    std::string uid;
    std::string username;
    std::string realname;
    std::string identitytype;
    std::string sex;
    std::string email;
    std::string telephone;
    std::string create_time;
    std::string update_time;
    std::string expires_in;
    std::string access_token;
    std::string refresh_token;
    std::string face;
    std::string face_md5;
    // The class the teacher chose last; never stored.
    std::string classid;
    std::string verification;
    SchoolList schools;
    // Count of unread reminders, as the reminder reply gives it.
    std::string num;
};

struct StudentInfo {
    StudentInfo();

    std::string uid;
    std::string username;
    std::string realname;
    std::string sfzjh;
    std::string classid;
    std::string gradeid;
    std::string xd;
    std::string card;
    std::string face;
    std::string face_md5;
    std::string is_del;
    // Path of the cached picture file.
    std::string localurl;
    std::string verification;
    // Filled only when the students are loaded with their pictures.
    std::shared_ptr<Gdiplus::Image> face_image;
};
using StudentList = std::vector<std::shared_ptr<StudentInfo>>;

struct CourseInfo {
    CourseInfo();

    std::string lx;
    std::string id;
    std::string title;
    std::string ksname;
    std::string xkid;
    std::string xkname;
    std::string njid;
    std::string njname;
    std::string bbid;
    std::string bbname;
    std::string sxcid;
    std::string sxcname;
    std::string dyid;
    std::string dyname;
    std::string jieid;
    std::string jiename;
    std::string fbrxm;
    std::string uid;
    std::string schoolid;
    std::string create_time;
    std::string update_time;
    std::string status;
    std::string areaid;
    std::string sys_code;
    std::string bjid;
    std::string skrq;
    std::string finish_time;
    // Start of the day the list was fetched for, in decimal seconds since 1970.
    std::string date;
    std::string teacher_id;
    // Position in the list it was fetched into; -1 until set.
    int order;
};
using CourseList = std::vector<std::shared_ptr<CourseInfo>>;

struct LessonInfo {
    std::string kcid;
    std::string title;
    std::string skrq;
    std::string bjid;
    std::string is_push;
};
using LessonList = std::vector<std::shared_ptr<LessonInfo>>;

struct MaterialInfo {
    MaterialInfo();

    std::string id;
    std::string kcid;
    std::string zyid;
    std::string ytlx;
    std::string zyqf;
    std::string xsmc;
    std::string tx;
    std::string sort;
    std::string title;
    // The file fields come from table `material`, for a material entry only.
    std::string serverpath;
    std::string savepath;
    std::string savename;
    std::string filetype;
    std::string filesize;
};
using MaterialList = std::vector<std::shared_ptr<MaterialInfo>>;

struct ClassResInfo {
    ClassResInfo();
    ~ClassResInfo();

    std::string id;
    std::string xkid;
    std::string njid;
    std::string jieid;
    std::string title;
    std::string content;
    std::string fbrxm;
    std::string uid;
    std::string schoolid;
    std::string create_time;
    std::string update_time;
    std::string status;
    std::string areaid;
    std::string sys_code;
    // Number of submissions of a homework.
    std::string tjrs;
    // Entries by group key, keys in byte order.
    std::map<std::string, MaterialList> groups;
};

struct SCInfo {
    SCInfo();

    std::string id;
    std::string fbrxm;
    std::string title;
    std::string serverpath;
    std::string savepath;
    std::string savename;
    std::string filetype;
    std::string filesize;
    std::string xkid;
    std::string njid;
    std::string bbid;
    std::string sxcid;
    std::string dyid;
    std::string jieid;
    std::string uid;
    std::string schoolid;
    std::string status;
    std::string areaid;
    std::string sys_code;
    std::string create_time;
    std::string update_time;
};
using SCInfoList = std::vector<std::shared_ptr<SCInfo>>;

struct XTOption {
    std::string id;
    std::string xtid;
    // The option's letter text.
    std::string xx;
    std::string xxtpdz;
    std::string description;
    std::string sort;
};
using XTOptionList = std::vector<std::shared_ptr<XTOption>>;

struct XTInfo {
    XTInfo();

    std::string id;
    std::string tg;
    std::string tx;
    std::string njid;
    std::string da;
    std::string dajx;
    std::string bbid;
    std::string xkid;
    std::string sxcid;
    std::string dyid;
    std::string jieid;
    std::string uid;
    std::string fbrxm;
    std::string fxfw;
    std::string fxd;
    std::string answer_num;
    std::string update_time;
    std::string dastr;
    std::string title;
    XTOptionList options;
};
using XTInfoList = std::vector<std::shared_ptr<XTInfo>>;

struct AnswerInfo {
    AnswerInfo();

    std::string uid;
    std::string xtid;
    std::string bjid;
    std::string sxda;
    std::string xtlx;
    std::string sksylx;
    std::string jieid;
    std::string kcid;
    std::string is_true;
    std::string date;
    // "1" on records that hold an answer a student gave; never stored.
    std::string submitted;
    std::string flag;
    std::string realname;
    std::string start_time;
};
using AnswerList = std::vector<std::shared_ptr<AnswerInfo>>;

struct XtAnswerState {
    XtAnswerState();

    std::string xtid;
    std::string bjid;
    std::string kcid;
    std::string sksylx;
    std::string date;
    std::string status;
};
using XtAnswerStateList = std::vector<std::shared_ptr<XtAnswerState>>;

struct RaceRandomInfo {
    RaceRandomInfo();

    std::string uid;
    std::string zyid;
    std::string zytype;
    std::string classid;
    std::string schoolid;
    std::string kcid;
    std::string type;
    std::string create_time;
};
using RaceRandomList = std::vector<std::shared_ptr<RaceRandomInfo>>;

struct ImgUploadInfo {
    std::string uid;
    std::string classid;
    std::string file;
    std::string savepath;
    // 0 waiting, 1 uploaded, other values the upload queue's own states.
    int status = 0;
};
using ImgUploadList = std::vector<std::shared_ptr<ImgUploadInfo>>;

struct Login_Log {
    std::string email;
    std::string username;
    std::string realname;
    std::string password;
    bool is_record = false;
    bool is_autologin = false;
    bool is_curuser = false;
};
using LoginLogList = std::vector<std::shared_ptr<Login_Log>>;

struct ClassSettings {
    std::string cardip;
    int cardport = 0;
};

struct UpdateAttachment {
    std::string id;
    std::string package;
    std::string name;
    std::string hash;
    std::string url;
    std::string upload_time;
    std::string ext;
    std::string download;
    std::string mime;
    int size = 0;
};

struct UpdateInfo {
    bool force = false;
    std::string version;
    std::string remark;
    std::string create_time;
    std::string attach_id;
    std::vector<UpdateAttachment> attachments;
};

struct CardInfo {
    std::string key_value;
    std::string uid;
    std::string key_name;
};

// The classes of the user's first school whose `xxmc` is `schoolKey`, in the service's order (a class
// index of the client dialog indexes them); an empty list that lives for the whole process when no
// school matches.
const ClassList& GetSchoolClassList(const UserInfo& user, const std::string& schoolKey);

// "Exercise_Group": the lesson id carried by an entry while it belongs to the exercise group.
const std::string& ExerciseGroupType();
bool IsExerciseGroupType(const std::string& text);
bool IsExerciseGroup(const CourseResInfo& res);
// Compares with the id of the exercise-group pseudo-resource, "Exercise_Resourse".
bool IsExerciseResourceType(const std::string& text);

// The `is_true` mark of an open-question answer once its pictures are uploaded: "3" from "1", else "2".
std::string UploadedIsTrueValue(const std::string& isTrue);
// Turns an uploaded open-question mark back into "0" or "1"; other answers are left as they are.
void FoldOpenQuestionIsTrue(AnswerInfo& answer);
