filename in1 'export.txt';

data develop dying prevdat;
  infile in1 dsd delimiter = ' ';

  length Page_type $20
    Risk_type $10
    Sex $6
    Cancer_Site $14
    Age_Interval $14
    ;
  input Page_type $
    Risk_type $@;
    if Risk_type = "Developing" then do;
      input Sex $
        Cancer_Site $
        Age_Interval $
        Prob_First_Cancer_In_Interval
        Prob_OCD_Before_First_Cancer
        Prob_Survive_To_Int_Cancer_Free
        Sc_Beginning_Interval
        So_Beginning_Interval
        ;
    output develop;
  end;
  else if Risk_type = "Dying" then do;
      input Sex $
        Cancer_Site $
        Age_Interval $
        Prob_Die_From_Cancer_In_Interval
        Prob_OCD_In_Interval
        Prob_Survive_To_Beg_Interval
        Sd_Beginning_Interval
        So_Beginning_Interval
        ;
    output dying;
  end;
  else if Risk_type = "Prevalence" then do;
      input Sex $
        Cancer_Site $
        Age_Interval $
        Alive_And_Cancer_Free
        Alive_Beginning_Of_Interval
        Alive_With_Cancer
        Proportion_With_Cancer
        ;
    output prevdat;
  end;
    /*NOTE: skipping over field names*/
    else input;
  label Page_type = "Page type"
    Risk_type = "Risk type"
    Sex = "Sex"
    Cancer_Site = "Cancer Site"
    Age_Interval = "Age Interval"
    Prob_First_Cancer_In_Interval = "Prob. Of First Cancer In Interval"
    Prob_OCD_Before_First_Cancer = "Prob. Of Dying From Other Causes Before First Cancer"
    Prob_Survive_To_Int_Cancer_Free = "Prob. Of Surviving To Beginning Of Interval Cancer Free"
    Sc_Beginning_Interval = "S*c Beginning Interval+"
    So_Beginning_Interval = "S*o Beginning Interval+"
    Prob_OCD_This_Interval = "Prob. Of Dying From Other Causes In Interval"
    Prob_Die_From_Cancer_In_Interval = "Prob. Of Dying From Cancer In Interval"
    Prob_OCD_In_Interval = "Prob. Of Dying From Other Causes In Interval"
    Prob_Survive_To_Beg_Interval = "Prob. Surviving To Beginning Interval"
    Sd_Beginning_Interval = "Sd At Beginning Of Interval+"
    So_Beginning_Interval = "So At Beginning Of Interval+"
    Alive_and_Cancer_Free = "Total Alive and Cancer Free At Beginning of Interval"
    Alive_Beginning_Of_Interval = "Total Alive At Beginning of Interval"
    Alive_With_Cancer = "Total Alive With Cancer At Beginning Of Interval"
    Proportion_With_Cancer = "Proportion With Cancer At Beginning of Interval"
    ;run;