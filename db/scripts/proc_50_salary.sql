/* Salary: kinds of payment, the salary journal, and what the shop still owes
   each employee for work in executed orders. */

;------------------------------ spSalTypeOpen ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSalTypeOpen
RETURNS (
  ID   INTEGER,
  NAME VARCHAR(32))
AS
BEGIN
  FOR SELECT ID, NAME
      FROM SAL_TYPE
      INTO :ID, :NAME
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spSalTypeEdit ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSalTypeEdit (
  OLD_ID INTEGER,
  NAME   VARCHAR(32))
RETURNS (
  ID INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO SAL_TYPE (ID, NAME)
  VALUES (:OLD_ID, :NAME)
  MATCHING (ID)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spSalTypeDel ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSalTypeDel (
  ID INTEGER)
AS
BEGIN
  DELETE FROM SAL_TYPE WHERE ID = :ID;
END^
SET TERM ; ^

COMMIT;

;------------------------------ spSalaryOpen ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSalaryOpen
RETURNS (
  ID                      INTEGER,
  NUM                     VARCHAR(16),
  TYPE_LKP_SALTYPE_F_NAME INTEGER,
  SYS_ID_EMPL             INTEGER,
  DLG_EMPL                VARCHAR(128),
  PAY_DATE                TIMESTAMP,
  PERCENT                 FLOAT,
  ON_DATE                 TIMESTAMP,
  SUMM                    FLOAT,
  SYS_DEBT                FLOAT,
  COMMENT                 VARCHAR(1024))
AS
BEGIN
  -- the debt is the picker's business; the list carries a placeholder
  FOR SELECT S.ID, S.NUM, S.TYPE, S.ID_EMPL, E.EMPL_NAME, S.PAYDATE,
             S.PERCENT, S.ONDATE, S.SUMM, 0, S.COMMENT
      FROM SALARY S
      LEFT JOIN EMPLS E ON E.ID = S.ID_EMPL
      INTO :ID, :NUM, :TYPE_LKP_SALTYPE_F_NAME, :SYS_ID_EMPL, :DLG_EMPL, :PAY_DATE,
           :PERCENT, :ON_DATE, :SUMM, :SYS_DEBT, :COMMENT
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spSalaryEdit ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSalaryEdit (
  OLD_ID    INTEGER,
  NUM       VARCHAR(16),
  TYPE      INTEGER,
  ID_EMPL   INTEGER,
  EMPL_NAME VARCHAR(128),
  PAYDATE   TIMESTAMP,
  PERCENT   FLOAT,
  ONDATE    TIMESTAMP,
  SUMM      FLOAT,
  DEBT      FLOAT,
  COMMENT   VARCHAR(1024))
RETURNS (
  ID INTEGER)
AS
BEGIN
  -- the name and the debt are shown on the card, not stored
  UPDATE OR INSERT INTO SALARY (ID, NUM, TYPE, ID_EMPL, PAYDATE, PERCENT, ONDATE, SUMM, COMMENT)
  VALUES (:OLD_ID, :NUM, :TYPE, :ID_EMPL, :PAYDATE, :PERCENT, :ONDATE, :SUMM, :COMMENT)
  MATCHING (ID)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spSalaryEmpty ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSalaryEmpty
RETURNS (
  ID INTEGER)
AS
BEGIN
  -- the trigger stamps PAYDATE: a payment is dated when its entry is begun
  INSERT INTO SALARY (ID) VALUES (NULL)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spSalaryDel -----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSalaryDel (
  ID INTEGER)
AS
BEGIN
  DELETE FROM SALARY WHERE ID = :ID;
END^
SET TERM ; ^

COMMIT;

-- spGetEmployeeDebt is defined in proc3.sql with the earnings rule it
-- shares with the employee list and the shop summary.
