CREATE TABLE [class] (
  [lx] CHAR(1),
  [id] CHAR(30),
  [title] CHAR(100),
  [ksname] CHAR(50) NOT NULL,
  [xkid] CHAR(10) NOT NULL,
  [xkname] CHAR(50) NOT NULL,
  [njid] CHAR(10) NOT NULL,
  [njname] CHAR(30) NOT NULL,
  [bbid] CHAR(10),
  [bbname] CHAR(50),
  [sxcid] CHAR(10),
  [sxcname] CHAR(50),
  [dyid] CHAR(20),
  [dyname] CHAR(50),
  [jieid] INTEGER(4) NOT NULL,
  [jiename] CHAR(30) NOT NULL,
  [fbrxm] CHAR(20),
  [uid] CHAR(30) NOT NULL,
  [schoolid] CHAR(50) NOT NULL,
  [create_time] CHAR(20),
  [update_time] CHAR(30),
  [status] CHAR(1),
  [areaid] CHAR(20),
  [sys_code] CHAR(20),
  [bjid] CHAR(20) NOT NULL,
  [skrq] CHAR(30) NOT NULL,
  [date] CHAR(30) NOT NULL,
  [finish_time] CHAR(30),
  [teacher_id] CHAR(30),
  [order] SMALLINT(2),
  [tjrs] CHAR(2) DEFAULT 0);

-- A lesson's row is looked up by its id: its submission count, and whether a row still names a lesson's
-- list when a row goes.
CREATE INDEX [class_id] ON [class] ([id]);

-- One lesson may stand in the lists of several classes and days: what hangs off it goes with the last
-- row that names it.
CREATE TRIGGER [courses_delete_trigger] AFTER DELETE ON [class] FOR EACH ROW
BEGIN
  DELETE FROM [class_attach] WHERE [id] = old.[id] AND NOT EXISTS (SELECT 1 FROM [class] WHERE [id] = old.[id]);
  DELETE FROM [upd_courselist] WHERE [uid] = old.[teacher_id] AND [classid] = old.[bjid] AND [date] = old.[date];
END;

CREATE TABLE [class_attach] (
  [id] CHAR(30) NOT NULL,
  [xkid] CHAR(30),
  [njid] CHAR(30),
  [jieid] CHAR(30),
  [title] CHAR(100),
  [content] CHAR(250),
  [fbrxm] CHAR(20),
  [uid] CHAR(30),
  [schoolid] CHAR(30),
  [create_time] CHAR(20),
  [update_time] CHAR(20),
  [status] CHAR(1),
  [areaid] CHAR(10),
  [sys_code] CHAR(20));

-- One list per lesson (a fetched list is written over its stored one), found by the lesson's id.
CREATE UNIQUE INDEX [class_attach_id] ON [class_attach] ([id], [uid]);

CREATE TRIGGER [sync_resourses] AFTER DELETE ON [class_attach] FOR EACH ROW
BEGIN
  DELETE FROM [class_resourse] WHERE [kcid] = old.[id];
  DELETE FROM [upd_classres] WHERE [kcid] = old.[id];
END;

CREATE TABLE [class_resourse] (
  [id] CHAR(30) NOT NULL,
  [kcid] INT(10) NOT NULL,
  [zyid] INT(30) NOT NULL,
  [ytlx] TINYINT(1) NOT NULL,
  [zyqf] TINYINT(1) NOT NULL,
  [xsmc] CHAR(10) NOT NULL,
  [tx] CHAR(10) NOT NULL,
  [sort] CHAR(1),
  [mkey] CHAR(10) NOT NULL,
  [title] CHAR(255));

-- A lesson's entries are read, replaced and deleted by the lesson's id, and looked up by what they name.
CREATE INDEX [class_resourse_kcid] ON [class_resourse] ([kcid]);

CREATE INDEX [class_resourse_zyid] ON [class_resourse] ([zyid]);

-- An entry that goes takes the exercise or material it named along once no entry names it, so that
-- replacing a list costs its own length. An exercise with answers the web service does not hold yet
-- stays, with its options and answers, until they are sent; the store's next operation that deletes
-- entries takes it then.
CREATE TRIGGER [sync_exercise] AFTER DELETE ON [class_resourse] FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM [class_resourse] WHERE [zyid] = old.[zyid])
BEGIN
  DELETE FROM [exercise] WHERE [id] = CAST(old.[zyid] AS TEXT)
    AND [id] NOT IN (SELECT [xtid] FROM [unsent_answer_sets]);
  DELETE FROM [material] WHERE [id] = CAST(old.[zyid] AS TEXT);
END;

CREATE TABLE [class_settings] (
  [classid] CHAR(30) NOT NULL ON CONFLICT REPLACE,
  [cardip] CHAR(20),
  [cardport] INT(4));

CREATE TABLE [exercise] (
  [id] CHAR(30) NOT NULL,
  [tg] CHAR(1024) NOT NULL,
  [tx] CHAR(6) NOT NULL,
  [da] CHAR(255) NOT NULL,
  [dajx] CHAR(255) NOT NULL,
  [njid] CHAR(10) NOT NULL,
  [bbid] CHAR(10) NOT NULL,
  [sxcid] CHAR(10) NOT NULL,
  [dyid] CHAR(10) NOT NULL,
  [jieid] CHAR(10) NOT NULL,
  [uid] CHAR(10) NOT NULL,
  [daxx] CHAR(30),
  [dastr] CHAR(10),
  [answer_num] CHAR(10),
  [update_time] CHAR(11) NOT NULL,
  [title] CHAR(255));

-- One row per exercise (a fetched exercise is written over its stored row), loaded by its id.
CREATE UNIQUE INDEX [exercise_id] ON [exercise] ([id]);

CREATE TRIGGER [syn_answer_optins] AFTER DELETE ON [exercise] FOR EACH ROW
BEGIN
  DELETE FROM [exercise_answer] WHERE [xtid] = old.[id];
  DELETE FROM [exercise_option] WHERE [xtid] = old.[id];
  DELETE FROM [upd_answer] WHERE [xtid] = old.[id];
END;

CREATE TABLE [exercise_answer] (
  [uid] CHAR(30) NOT NULL,
  [xtid] CHAR(30) NOT NULL,
  [bjid] CHAR(30) NOT NULL,
  [sxda] CHAR(255) NOT NULL,
  [xtlx] CHAR(10),
  [sksylx] CHAR(1),
  [jieid] CHAR(10) NOT NULL,
  [kcid] CHAR(10) NOT NULL,
  [is_true] CHAR(1) NOT NULL,
  [date] CHAR(20) NOT NULL,
  [flag] CHAR(1) DEFAULT "0",
  [realname] CHAR(30),
  [start_time] CHAR(20));

-- Every answer that arrives is first looked up by its key, and answer sets are counted by theirs.
CREATE INDEX [exercise_answer_key] ON [exercise_answer] ([xtid], [bjid], [kcid], [sksylx], [uid]);

CREATE TABLE [exercise_option] (
  [id] CHAR(30) NOT NULL,
  [xtid] CHAR(30) NOT NULL,
  [xx] CHAR(255) NOT NULL,
  [xxtpdz] CHAR(255),
  [description] CHAR(255),
  [sort] CHAR(10));

-- An exercise's options are read and replaced with it.
CREATE INDEX [exercise_option_xtid] ON [exercise_option] ([xtid]);

CREATE TABLE [login_log] (
  [email] CHAR(255) NOT NULL,
  [username] CHAR(255) NOT NULL,
  [realname] CHAR(255) NOT NULL,
  [password] CHAR(255),
  [is_record] TINYINT(1) NOT NULL,
  [is_autologin] TINYINT(1) NOT NULL,
  [is_curuser] TINYINT(1) NOT NULL DEFAULT 0);

CREATE TABLE [material] (
  [id] CHAR(30) NOT NULL,
  [title] CHAR(255) NOT NULL,
  [serverpath] CHAR(255) NOT NULL,
  [savepath] CHAR(255) NOT NULL,
  [savename] CHAR(255) NOT NULL,
  [filetype] CHAR(8) NOT NULL,
  [filesize] CHAR(10) NOT NULL,
  [xkid] CHAR(10) NOT NULL,
  [njid] CHAR(10) NOT NULL,
  [bbid] CHAR(10) NOT NULL,
  [sxcid] CHAR(10),
  [dyid] CHAR(10),
  [jieid] CHAR(20) NOT NULL,
  [update_time] CHAR(20) NOT NULL);

-- One row per material (a fetched material is written over its stored row): each material entry of a
-- lesson looks its file up by the id.
CREATE UNIQUE INDEX [material_id] ON [material] ([id]);

CREATE TABLE [option] (
  [daylower] CHAR DEFAULT 0,
  [dayupper] CHAR DEFAULT 0,
  [save_interval] CHAR(1) DEFAULT 0);

CREATE TABLE [proj_imgs] (
  [uid] CHAR(30) NOT NULL,
  [classid] CHAR(30),
  [file] CHAR(30),
  [savepath] CHAR(255),
  [status] CHAR(1));

CREATE TABLE "screen_cap" (
  [uid] CHAR(30) NOT NULL ON CONFLICT REPLACE,
  [classid] CHAR(30) NOT NULL ON CONFLICT REPLACE,
  [kcid] CHAR(30),
  [title] CHAR(20),
  [filetype] CHAR(10),
  [filesize] INT64,
  [fl] CHAR(1),
  [fxfw] CHAR(1),
  [savepath] CHAR(255),
  [upload] CHAR(1));

CREATE TABLE [student] (
  [uid] CHAR(30) NOT NULL,
  [username] CHAR(255) NOT NULL,
  [realname] CHAR(255) NOT NULL,
  [classid] CHAR(30) NOT NULL,
  [gradeid] CHAR(10) NOT NULL,
  [xd] CHAR(10) NOT NULL,
  [card] CHAR(30),
  [face] CHAR(255),
  [face_md5] CHAR(255),
  [localurl] CHAR(255),
  [verification] CHAR(10));

CREATE TABLE [upd_answer] (
  [xtid] CHAR(30) NOT NULL,
  [bjid] CHAR(30),
  [kcid] CHAR(30),
  [sksylx] CHAR(1),
  [date] CHAR(20),
  [status] CHAR(1));

CREATE TABLE [upd_classres] (
  [uid] CHAR(30) NOT NULL,
  [classid] CHAR(20) NOT NULL,
  [kcid] CHAR(30),
  [date] CHAR(20) NOT NULL,
  [state] SMALLINT(1) DEFAULT 0);

CREATE TABLE "upd_courselist" (
  [uid] CHAR(30) NOT NULL ON CONFLICT REPLACE,
  [date] CHAR(30) NOT NULL ON CONFLICT REPLACE,
  [classid] CHAR(20) NOT NULL ON CONFLICT REPLACE,
  [state] INT(1) DEFAULT 0);

CREATE TABLE [upd_racerandom] (
  [uid] CHAR(20),
  [zytype] CHAR(1),
  [classid] CHAR(20),
  [schoolid] CHAR(20),
  [kcid] CHAR(20),
  [type] CHAR(1),
  [create_time] CHAR(15),
  [zyid] CHAR(20));

CREATE TABLE [upd_stulist] (
  [uid] CHAR(30) NOT NULL,
  [classid] CHAR(30),
  [date] CHAR(20),
  [state] TINYINT(1) DEFAULT 0);

CREATE TABLE [user] (
  [uid] CHAR(100) NOT NULL,
  [username] CHAR(255) NOT NULL ON CONFLICT REPLACE CONSTRAINT [no_username_conflict] UNIQUE ON CONFLICT REPLACE,
  [realname] CHAR(255) NOT NULL,
  [identitytype] TINYINT(1) NOT NULL DEFAULT 2,
  [sex] TINYINT(1) NOT NULL DEFAULT 1,
  [email] CHAR(255) NOT NULL,
  [telephone] CHAR(20),
  [create_time] CHAR(20),
  [update_time] CHAR(20),
  [face] CHAR(255),
  [face_md5] CHAR(32),
  [verification] CHAR(10));

CREATE TRIGGER [UserDelete] AFTER DELETE ON [user] FOR EACH ROW
BEGIN
  DELETE FROM [user_school] WHERE [uid] = old.[uid];
END;

CREATE TABLE [user_class] (
  [classname] CHAR(30) NOT NULL,
  [njmc] CHAR(30) NOT NULL,
  [bjid] CHAR(30) NOT NULL,
  [uid] INT(10) NOT NULL,
  [type] CHAR(1),
  [bjbm] INT(10) NOT NULL,
  [identitytype] CHAR(1),
  [schoolid] CHAR(20),
  [gradeid] CHAR(1),
  [xd] INT(5) NOT NULL,
  [duty] TINYINT(1) NOT NULL DEFAULT 0,
  [xdtitle] CHAR(100));

CREATE TABLE [user_school] (
  [id] CHAR(20) NOT NULL,
  [uid] CHAR(20) NOT NULL,
  [xxmc] CHAR(100) NOT NULL,
  [xxxz] CHAR(1),
  [gzxz] CHAR(1),
  [czxz] CHAR(1),
  [area] CHAR(10));

-- Only the classes of the teacher whose school row goes: other teachers of the school keep theirs.
CREATE TRIGGER [SchoolDelete] AFTER DELETE ON [user_school] FOR EACH ROW
BEGIN
  DELETE FROM [user_class] WHERE [schoolid] = old.[id] AND [uid] = old.[uid];
END;

-- What the web service does not hold yet, defined here once for every part of the program that deletes,
-- replaces or sends answers: an answering run recorded and not sent (its set's state "1"), and an open
-- question's answer whose pictures were not sent (scored below "2").
CREATE VIEW [unsent_runs] AS
  SELECT * FROM [upd_answer] WHERE [status] = '1';

CREATE VIEW [unsent_open_answers] AS
  SELECT * FROM [exercise_answer] WHERE [xtlx] = 'wendt' AND CAST([is_true] AS INT) < 2;

CREATE VIEW [unsent_answer_sets] AS
  SELECT [xtid], [bjid], [kcid], [sksylx] FROM [unsent_runs]
  UNION
  SELECT [xtid], [bjid], [kcid], [sksylx] FROM [unsent_open_answers];
